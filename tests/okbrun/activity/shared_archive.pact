アクティビティ
*	"from-archive"

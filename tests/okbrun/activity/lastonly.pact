アクティビティ
*	"from-last"

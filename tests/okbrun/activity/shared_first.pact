アクティビティ
*	"from-first"

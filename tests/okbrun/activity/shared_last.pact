アクティビティ
*	"from-last-unused"

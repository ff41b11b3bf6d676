;; FileOperation in the game folder: makes work\sub\deep\, writes three files with TextFile,
;; copies one, tests kinds and a size, lists the folder flat and recursively, deletes the tree,
;; and shows each result as "label=value" with ShowErrorBox.
.include "../../tools/okbasm/include/macros.s"
.main main
.global array<string> files
.global int size

.include "../../tools/okbasm/include/system.s"
.include "../../tools/okbasm/include/fileoperation.s"
.include "../../tools/okbasm/include/textfile.s"

.function void main at=body
    FunctionStart main
body:
    NewString "work"                ; a clean start
    CallHll FileOperation, DeleteFolder, 0
    Pop
    NewString "create="             ; CreateFolder("work\sub\deep\")
    NewString "work\\sub\\deep\\"
    CallHll FileOperation, CreateFolder, 0
    ToString 10
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    NewString "work\\B.txt"
    NewString "bee"
    CallHll TextFile, WriteWholeTextFile, 0
    Pop
    NewString "work\\a.txt"
    NewString "a"
    CallHll TextFile, WriteWholeTextFile, 0
    Pop
    NewString "work\\sub\\deep\\z.txt"
    NewString "z"
    CallHll TextFile, WriteWholeTextFile, 0
    Pop
    NewString "copy="               ; CopyFile("work\copy.txt", "work\a.txt")
    NewString "work\\copy.txt"
    NewString "work\\a.txt"
    CallHll FileOperation, CopyFile, 0
    ToString 10
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    NewString "exists="             ; ExistsFile("work\copy.txt")
    NewString "work\\copy.txt"
    CallHll FileOperation, ExistsFile, 0
    ToString 10
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    NewString "folder-is-file="     ; ExistsFile("work\sub")
    NewString "work\\sub"
    CallHll FileOperation, ExistsFile, 0
    ToString 10
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    NewString "is-folder="          ; IsFolder("work\sub")
    NewString "work\\sub"
    CallHll FileOperation, IsFolder, 0
    ToString 10
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    NewString "work\\B.txt"         ; GetFileSize("work\B.txt", size)
    PushGlobalPage
    Push 1
    CallHll FileOperation, GetFileSize, 0
    Pop
    NewString "size="
    PushGlobal 1
    ToString 10
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    PushGlobalPage                  ; files = ListFiles("work")
    Push 0
    PushGlobal 0
    PageDec
    NewString "work"
    CallHll FileOperation, ListFiles, 0
    Assign 1
    Pop
    NewString "count="
    PushGlobal 0
    ArrayNumof
    ToString 10
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    NewString "first="              ; files[0], then files[2]
    PushGlobal 0
    Push 0
    Ref 1
    PageCopy
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    NewString "last="
    PushGlobal 0
    Push 2
    Ref 1
    PageCopy
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    PushGlobalPage                  ; files = ListFilesRecursive("work"): the sub-folder's file first
    Push 0
    PushGlobal 0
    PageDec
    NewString "work"
    CallHll FileOperation, ListFilesRecursive, 0
    Assign 1
    Pop
    NewString "deep-first="
    PushGlobal 0
    Push 0
    Ref 1
    PageCopy
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    NewString "delete="             ; DeleteFolder("work"), then IsFolder("work")
    NewString "work"
    CallHll FileOperation, DeleteFolder, 0
    ToString 10
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    NewString "gone="
    NewString "work"
    CallHll FileOperation, IsFolder, 0
    IntLogicalNot
    ToString 10
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../tools/okbasm/include/callbacks.s"

; The FileOperation library; its functions are called by their position in this list.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library FileOperation
    .hllfunc bool ExistsFile(string path)
    .hllfunc bool DeleteFile(string path)
    .hllfunc bool CopyFile(string destination, string source)
    .hllfunc bool CopyFolder(string destination, string source)
    .hllfunc bool GetFileCreationTime(string path, ref int year, ref int month, ref int day, ref int weekday, ref int hour, ref int minute, ref int second)
    .hllfunc bool GetFileAccessTime(string path, ref int year, ref int month, ref int day, ref int weekday, ref int hour, ref int minute, ref int second)
    .hllfunc bool GetFileWriteTime(string path, ref int year, ref int month, ref int day, ref int weekday, ref int hour, ref int minute, ref int second)
    .hllfunc bool GetFileSize(string path, ref int size)
    .hllfunc bool IsFolder(string path)
    .hllfunc bool CreateFolder(string path)
    .hllfunc bool DeleteFolder(string path)
    .hllfunc bool OpenFolder(string path)
    .hllfunc array<string> ListFiles(string folder)
    .hllfunc array<string> ListFilesRecursive(string folder)
    .hllfunc array<string> ListFolders(string folder)

; The InstallInfo library; its functions are called by their position in this list.
.library InstallInfo
    .hllfunc bool IsProductInstalled(string name)
    .hllfunc int GetInstallKind()

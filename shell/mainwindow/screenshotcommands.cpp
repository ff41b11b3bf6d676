// The screenshot and snapshot dialogs the menus and keys open. They come with the screenshot
// support; until then each says so.
#include "foundation/common/trace.h"
#include "shell/mainwindow/mainwindow.h"

namespace mainwindow {

void CMainWindow::OnScreenshotCommand() { common::TraceOutputLine("screenshot dialog: not built yet"); }

void CMainWindow::OnSnapshotSaveCommand() { common::TraceOutputLine("snapshot save dialog: not built yet"); }

void CMainWindow::OnSnapshotLoadCommand() { common::TraceOutputLine("snapshot load dialog: not built yet"); }

}  // namespace mainwindow

// tamsel's entry. The script machine and the shell's window are not built yet: for now the
// program reads its switches, can run a self-check of the foundation, and refuses to run a game
// with a clear message.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/memory.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/thread/jobthread.h"
#include "foundation/thread/workerthread.h"
#include "foundation/wembly/zlibcodec.h"
#include "platform/backend.h"
#include "platform/console.h"

namespace {

// Compresses a buffer, inflates it back on the job thread and compares.
bool SelfCheck() {
    std::vector<uint8_t> data(1 << 20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i * 7) ^ (i >> 9));

    auto compressor = wembly::CreateZlibCompressor(wembly::kZlibModeDefault);
    if (compressor.IsNull()) return false;
    common::CInterfacePtr<IMemory> packed(compressor->Compress(data.data(), static_cast<uint32_t>(data.size())));
    if (packed.IsNull()) return false;

    std::vector<uint8_t> back(data.size());
    bool inflated = false;
    thread::CJobThread jobs;
    if (!jobs.Start()) return false;
    jobs.Push(new thread::CWorkerThread([&] {
        auto d = wembly::CreateZlibDecompressor();
        inflated = d.IsValid() && d->Decompress(back.data(), static_cast<uint32_t>(back.size()), packed->GetData(),
                                                static_cast<uint32_t>(packed->GetSize()));
    }));
    jobs.WaitIdle();
    jobs.Stop();
    if (!inflated || back != data) return false;

    usernotice::ShowMessage(common::FormatString(
        common::Cp932("自己診断: %d バイトを %d バイトに圧縮し、ジョブスレッドで復元しました").c_str(),
        static_cast<int>(data.size()), packed->GetSize()));
    return true;
}

void Usage() {
    platform::ConsoleWrite(
        "usage: tamsel [-C=1] [-headless] [--self-check] [GAME_DIR]\n"
        "  -C=1          notices and trace to standard output (UTF-8)\n"
        "  -headless     no window even when a display is present\n"
        "  --self-check  check the foundation library and exit\n"
        "Running a game is not built yet.\n");
}

}  // namespace

int main(int argc, char** argv) {
    bool selfCheck = false;
    bool headless = false;
    std::string game;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--self-check") == 0) {
            selfCheck = true;
        } else if (std::strcmp(a, "-headless") == 0 || std::strcmp(a, "--headless") == 0) {
            headless = true;
        } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            Usage();
            return 0;
        } else if ((a[0] == '-' || a[0] == '/') && (a[1] == 'C' || a[1] == 'c') && a[2] == '=') {
            mainsystem::SetConsoleMode(true);
        } else if (a[0] == '-') {
            platform::ConsoleWrite(std::string("tamsel: unknown option ") + a + "\n");
            Usage();
            return 2;
        } else {
            game = a;
        }
    }
    platform::SetBackend(platform::ChooseBackend(headless));

    if (selfCheck) {
        if (!SelfCheck()) {
            usernotice::Error(common::Cp932("自己診断に失敗しました"));
            return 1;
        }
        return 0;
    }
    usernotice::Error(common::Cp932("ゲームの実行はまだ実装されていません【 ") + game + common::Cp932(" 】"));
    return 2;
}

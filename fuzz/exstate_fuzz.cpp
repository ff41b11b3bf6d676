// MainEXFile state images as a save brings them back, hostile: the input is the image. The game
// folder (tamsel_exstate_fuzz in the temporary folder) holds a few EX files the image may name:
// handle files by their name in it, front files by their full path (binary, text, one that does
// not load). A
// refused image changes nothing (the state saved before and after it is the same) and says why;
// whatever the image holds, the main list stays handle 0 and the 3-D archive's reader handle 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "exfile/exloader.h"
#include "exfile/mainexfile.h"
#include "foundation/shellapi/processwide.h"
#include "fuzz/fuzzconsole.h"
#include "tools/exbin/exbin.h"

namespace {

using fuzzsupport::Check;

// Written whole under a name of the process's own, then renamed: runs side by side share the
// folder (seeds name its front files by their full path) and never see half a file.
void Put(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path temporary = path.string() + "." + std::to_string(getpid());
    std::ofstream(temporary, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::filesystem::rename(temporary, path);
}

void Folder() {
    static const bool made = [] {
        const auto f = std::filesystem::temp_directory_path() / "tamsel_exstate_fuzz";
        std::filesystem::create_directories(f);
        mainsystem::SetGameFolder(f.string());
        Put(f / "one.ex", exbin::BuildImage({{"V", exbin::Int(1), {}}}));
        Put(f / "front.ex", exbin::BuildImage({{"F", exbin::Int(5), {}}}));
        const std::string text = "V = 2\r\nT (key int id) {\r\n1\r\n}\r\n";
        Put(f / "two.txt", std::vector<uint8_t>(text.begin(), text.end()));
        std::vector<uint8_t> cut = exbin::BuildImage({{"V", exbin::Int(1), {}}});
        cut.resize(cut.size() - 4);
        Put(f / "bad.ex", cut);
        return true;
    }();
    (void)made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Folder();
    fuzzsupport::Console().clear();
    Check(mainexfile::CreateMainEXFile());
    common::CInterfacePtr<IEXReaderList> list = mainexfile::GetEXReaderList();
    mainexfile::SetReader(mainexfile::kMainListHandle, common::CInterfacePtr<IEXReader>(list.Get(), true));
    const std::string archiveText = "A = 3\r\n";
    mainexfile::SetReader(mainexfile::kArchiveHandle,
                          exfile::CreateEXReaderFromText(archiveText.data(), static_cast<int32_t>(archiveText.size())));
    const IEXReader* archive = mainexfile::GetReader(mainexfile::kArchiveHandle).Get();
    Check(mainexfile::LoadEXFile("one.ex") >= mainexfile::kFirstFileHandle);

    std::vector<uint8_t> before, after;
    Check(mainexfile::SaveStateBytes(before));
    std::string why;
    const bool restored = mainexfile::LoadStateBytes(data, size, &why);
    Check(mainexfile::SaveStateBytes(after));
    if (!restored) {
        Check(!why.empty());
        Check(before == after);
    }
    Check(mainexfile::GetReader(mainexfile::kMainListHandle).Get() == list.Get());
    Check(mainexfile::GetReader(mainexfile::kArchiveHandle).Get() == archive);
    // A restored state saves and restores again in a fresh table.
    if (restored) {
        Check(mainexfile::CreateMainEXFile());
        Check(mainexfile::LoadStateBytes(after.data(), after.size(), &why));
    }
    mainexfile::DestroyMainEXFile();
    return 0;
}

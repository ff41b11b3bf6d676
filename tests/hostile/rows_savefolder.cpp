// Files of the save folder that their owners read whole: each a few bytes of its kind followed by
// 300 MB of zeros that take no disk, larger than any file of that kind the runner writes. Read,
// such a file took its size in memory (past the bound of one allocation); the message-skip file
// was then copied whole beside itself.
#include <filesystem>
#include <fstream>
#include <memory>

#include "adv/msgskip/msgskip.h"
#include "archive/zpkfactory.h"
#include "archive/zpkfile.h"
#include "cg/cgmanager/cgmanager.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "libraries/savedata/savedata.h"
#include "libraries/vsfile/vsfile.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/hostile/hostile.h"
#include "tests/support/shell_fakes.h"
#include "vm/pages/imagestream.h"
#include "vm/resume/resumestore.h"
#include "vm/resume/savefilecontainer.h"

namespace hostile {
namespace {

constexpr uint64_t kSparseSize = uint64_t{300} << 20;

// The scratch folder as the save folder; the file written under the name and grown to 300 MB.
void PutSparse(const Bytes& file, const std::string& folder, const std::string& name) {
    static std::string notices;
    platform::SetConsoleCapture(&notices);
    const std::string path = folder + "/" + name;
    std::filesystem::create_directories(folder);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    std::filesystem::resize_file(path, kSparseSize);
}

void UseAsSaveFolder(const std::string& scratch) {
    std::string folder;
    platform::files::ToEnginePath(scratch, folder);
    savedata::SetSaveFolder(folder + "\\");
}

// Nothing but zeros, as the message-skip file of the report: refused unread. Refused means the
// save that follows kept it aside whole, by its name and not by a copy of its bytes, and wrote the
// store's own file in its place; anything else was taken.
Outcome LoadAndSaveMsk(const Bytes& file, const std::string& scratch) {
    PutSparse(file, scratch, msgskip::kFileName);
    UseAsSaveFolder(scratch);
    const std::string aside = scratch + "/" + msgskip::kFileName + savedata::kRefusedSuffix;
    msgskip::CMsgSkip store;
    store.Init(8, "");
    store.Save();
    const bool keptWhole = std::filesystem::exists(aside) && std::filesystem::file_size(aside) == kSparseSize;
    const bool replaced = std::filesystem::file_size(scratch + "/" + msgskip::kFileName) == store.MakeImage().size();
    return keptWhole && replaced ? Outcome::kRefused : Outcome::kLoaded;
}

Bytes VsfHead() {
    Bytes out;
    PutText(out, "VSF");
    Put32(out, 0);
    out.insert(out.end(), {1, 7, 0, 0, 0});
    return out;
}

Outcome OpenVsf(const Bytes& file, const std::string& scratch) {
    PutSparse(file, scratch, "values.vsf");
    UseAsSaveFolder(scratch);
    vsfile::CVSFile reader;
    return reader.OpenForRead("values.vsf") ? Outcome::kLoaded : Outcome::kRefused;
}

// A resume image copied file to file, as the script's image copy and the memory dump make one.
Bytes ContainerHead() { return Bytes{'G', 'D', 1, 1, 4, 0, 0, 0}; }

Outcome CopyResumeImage(const Bytes& file, const std::string& scratch) {
    PutSparse(file, scratch, "slot.sav");
    UseAsSaveFolder(scratch);
    vormelvm::CSaveFileContainer container(savedata::CreateSaveData());
    vormelvm::CResumeStore store(container);
    return container.Init() && store.CopyImage("copy.sav", "slot.sav") ? Outcome::kLoaded : Outcome::kRefused;
}

// A picture of the save folder (a "<save>" name), as a thumbnail is loaded.
Bytes BmpHead() {
    Bytes out{'B', 'M'};
    Put32(out, static_cast<uint32_t>(kSparseSize));
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, 2);
    Put32(out, 2);
    Put16(out, 1);
    Put16(out, 32);
    for (int i = 0; i < 6; ++i) Put32(out, 0);
    return out;
}

Outcome LoadSaveCG(const Bytes& file, const std::string& scratch) {
    std::string game;
    platform::files::ToEnginePath(scratch, game);
    PutSparse(file, scratch + "/User/SaveData", "thumb.bmp");
    surfacefactory::CreateSurfaceFactory();
    decodecg::CreateDecodeCG();
    graph::CreateGraphImplement();
    zpkfactory::CreateZPKFactory();
    testing_shell::SHostSettings settings;
    settings.gameFolder = game;
    settings.saveFolder = game + "\\User\\";
    testing_shell::FakeHost host(settings);
    host.Install();
    auto manager = std::make_unique<cgmanager::CCGManager>();
    if (!manager->Init(common::CInterfacePtr<IZPKFile>(new zpkfactory::CZPKFile()), false)) return Outcome::kRefused;
    return manager->LoadCG("<save>thumb.bmp").IsValid() ? Outcome::kLoaded : Outcome::kRefused;
}

HOSTILE_ROWS(Row{"msk/three-hundred-megabytes-of-zeros", [] { return Bytes{}; }, LoadAndSaveMsk, Row::Expect::kRefused},
             Row{"vsf/three-hundred-megabytes", VsfHead, OpenVsf, Row::Expect::kRefused},
             Row{"resume-copy/three-hundred-megabytes", ContainerHead, CopyResumeImage, Row::Expect::kRefused},
             Row{"save-cg/three-hundred-megabytes", BmpHead, LoadSaveCG, Row::Expect::kRefused});

}  // namespace
}  // namespace hostile

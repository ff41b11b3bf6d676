// Pictures, containers and the glyph pack, loaded as the runner loads them: a CG by name through
// the CG manager from the game's CG archive (which also holds a small base picture), the glyph
// pack by its name in the game folder.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include <zlib.h>

#include "cg/cgmanager/cgmanager.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/surface.h"
#include "cg/textsurface/externalfont.h"
#include "foundation/shellapi/processwide.h"
#include "platform/console.h"
#include "tests/cg/imagefixtures.h"
#include "tests/hostile/hostile.h"
#include "tools/cgcontainer/cgcontainer.h"
#include "tools/zpkpack/zpkpack.h"

namespace hostile {
namespace {

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes SmallBMP() { return cgfixture::MakeBMP(cgfixture::MakePattern(16, 16)); }

// "x" in a CG archive beside "base", loaded by name.
Outcome LoadCG(const Bytes& file, const std::string& scratch) {
    std::string quiet;
    platform::SetConsoleCapture(&quiet);
    mainsystem::SetGameFolder(scratch);
    surfacefactory::CreateSurfaceFactory();
    decodecg::CreateDecodeCG();
    std::string error;
    if (!zpkpack::WriteArchive(scratch + "/CG.zpk", {{"base.bmp", SmallBMP()}, {"x", file}}, {}, &error))
        return Outcome::kRefused;
    common::CInterfacePtr<zpkfactory::CZPKFile> archive(new zpkfactory::CZPKFile());
    if (!archive->Open("CG")) return Outcome::kRefused;
    cgmanager::CCGManager manager;
    manager.Init(common::CInterfacePtr<IZPKFile>(archive.Get(), true), false);
    const bool loaded = manager.LoadCG("x").IsValid();
    platform::SetConsoleCapture(nullptr);
    return loaded ? Outcome::kLoaded : Outcome::kRefused;
}

// The fault seen: a 61-byte cut entry sized a surface of gigabytes from its cut alone.
Bytes CutOfGigabytes() {
    cgcontainer::SCCRParts cut;
    cut.width = 23000;
    cut.height = 23000;
    cut.baseName = "base";
    return cgcontainer::BuildCCR(cut);
}

// A difference mask said to unpack to its largest size, from a few bytes that are no stream.
Bytes DifferenceMaskThatDoesNotUnpack() {
    cgcontainer::SDCFParts parts;
    parts.width = parts.height = 16;
    parts.baseName = "base";
    parts.mask = {1};
    parts.image = SmallBMP();
    Bytes dcf = cgcontainer::BuildDCF(parts);
    // The mask chunk: tag, size, inflated size, then the stream; the size field is raised to the
    // cap and the stream spoilt.
    for (size_t i = 0; i + 12 < dcf.size(); ++i)
        if (std::memcmp(dcf.data() + i, "dfdl", 4) == 0) {
            const uint32_t inflated = 4 + (1u << 17);
            for (int k = 0; k < 4; ++k) dcf[i + 8 + k] = static_cast<uint8_t>(inflated >> (8 * k));
            dcf[i + 12] ^= 0xFF;
            break;
        }
    return dcf;
}

// A cropped picture whose image claims 30000 x 30000 pixels from a few bytes.
Bytes CroppedPictureOfGigabytes() {
    cgcontainer::SPCFParts parts;
    parts.width = parts.height = 30000;
    parts.name = "x";
    Bytes image = SmallBMP();
    for (int k = 0; k < 4; ++k) image[18 + k] = image[22 + k] = static_cast<uint8_t>(30000u >> (8 * k));
    parts.image = image;
    return cgcontainer::BuildPCF(parts);
}

Bytes BMPOfGigabytes() {
    Bytes bmp = SmallBMP();
    for (int k = 0; k < 4; ++k) bmp[18 + k] = bmp[22 + k] = static_cast<uint8_t>(23000u >> (8 * k));
    return bmp;
}

// Run-length packets enough for 8192 x 8192 pixels: a 256 MiB picture from 2.6 MB, within the
// old surface ceiling and beyond the picture bound.
Bytes TGAPastThePictureBound() {
    Bytes tga = cgfixture::MakeTGAHeader(8192, 8192, 32, 10, 0);
    const uint8_t packet[5] = {0xFF, 1, 2, 3, 4};
    for (int i = 0; i < 8192 * 8192 / 128; ++i) tga.insert(tga.end(), packet, packet + 5);
    cgfixture::AppendTGAFooter(tga, cgfixture::ETGAFooter::XFile);
    return tga;
}

// A 5000 x 5000 colour part of bytes that are no stream, long enough for its size to pass the
// inflate-ratio check.
Bytes QNTPartThatDoesNotUnpack() {
    const int32_t side = 5000;
    const uint32_t part = static_cast<uint32_t>(side) * side * 3 / 1000 + 1;
    Bytes qnt;
    PutText(qnt, "QNT");
    Put32(qnt, 2);   // version
    Put32(qnt, 68);  // header size
    Put32(qnt, 0);
    Put32(qnt, 0);
    Put32(qnt, side);
    Put32(qnt, side);
    Put32(qnt, 24);
    Put32(qnt, 0);
    Put32(qnt, part);
    Put32(qnt, 0);
    qnt.resize(68, 0);
    qnt.resize(68 + part, 0x55);
    return qnt;
}

// An alpha part said to unpack to 4096 x 4096 bytes, of bytes that are no stream.
Bytes QMWAlphaThatDoesNotUnpack() {
    const int32_t side = 4096;
    const uint32_t alpha = static_cast<uint32_t>(side) * side / 1000 + 1;
    Bytes qmw;
    PutText(qmw, "QMW");
    Put32(qmw, 1);  // version
    Put32(qmw, 0);
    Put32(qmw, side);
    Put32(qmw, side);
    Put32(qmw, 0);  // no colour part
    Put32(qmw, 0);
    Put32(qmw, 48);  // alpha offset
    Put32(qmw, alpha);
    Put32(qmw, static_cast<uint32_t>(side) * side);
    qmw.resize(48, 0);
    qmw.resize(48 + alpha, 0x55);
    return qmw;
}

void PutBigEndian(Bytes& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
}

// A 16384 x 4096 header whose last image-data chunk states 2 GiB it does not hold: counted, the
// stated length let a 256 MiB picture through the inflate-ratio check.
Bytes PNGStatingMoreThanItHolds() {
    cgfixture::SPNGOptions options;
    Bytes png = cgfixture::MakePNG(cgfixture::MakePattern(4, 4), options);
    PutBigEndian(png, 16, 16384);
    PutBigEndian(png, 20, 4096);
    PutBigEndian(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
    png.resize(png.size() - 12);  // IEND
    const Bytes idat = {0x7F, 0xFF, 0xFF, 0xFF, 'I', 'D', 'A', 'T', 0x78, 0x9C};
    png.insert(png.end(), idat.begin(), idat.end());
    png.resize(png.size() + 16, 0);
    return png;
}

Bytes JPEGClaimingAHugePicture() {
    Bytes jpg = cgfixture::MakeJPEG(cgfixture::MakePattern(16, 16));
    for (size_t i = 2; i + 9 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
            jpg[i + 5] = jpg[i + 7] = 0x3F;  // 16383 x 16383
            jpg[i + 6] = jpg[i + 8] = 0xFF;
            break;
        }
    return jpg;
}

// ---- chains of difference CGs

// A picture of one colour as a PNG: tens of kilobytes for tens of megabytes of surface, with its
// size in its head as a base's information needs.
Bytes OneColourPNG(int32_t width, int32_t height) {
    const cgfixture::SImage image{
        width, height, std::vector<cgfixture::SPixel>(static_cast<size_t>(width) * height, {64, 64, 64, 255})};
    return cgfixture::MakePNG(image);
}

// "base" (the picture) and "d1" .. "dN", each a difference over the one before with every block
// marked and the picture again as its own; "dN" loaded by name.
Outcome LoadDifferenceChain(const Bytes& picture, const std::string& scratch, int32_t levels) {
    std::string quiet;
    platform::SetConsoleCapture(&quiet);
    mainsystem::SetGameFolder(scratch);
    surfacefactory::CreateSurfaceFactory();
    decodecg::CreateDecodeCG();
    int32_t width = 0, height = 0;
    if (!decodecg::GetDecodeCG()->GetSize(picture.data(), static_cast<int32_t>(picture.size()), &width, &height))
        return Outcome::kRefused;
    std::vector<zpkpack::SEntry> entries{{"base", picture}};
    for (int32_t i = 1; i <= levels; ++i) {
        cgcontainer::SDCFParts parts;
        parts.width = width;
        parts.height = height;
        parts.baseName = i == 1 ? "base" : "d" + std::to_string(i - 1);
        parts.mask.assign(static_cast<size_t>(width / 16) * static_cast<size_t>(height / 16), 1);
        parts.image = picture;
        entries.push_back({"d" + std::to_string(i), cgcontainer::BuildDCF(parts)});
    }
    std::string error;
    if (!zpkpack::WriteArchive(scratch + "/CG.zpk", entries, {}, &error)) return Outcome::kRefused;
    entries.clear();
    common::CInterfacePtr<zpkfactory::CZPKFile> archive(new zpkfactory::CZPKFile());
    if (!archive->Open("CG")) return Outcome::kRefused;
    cgmanager::CCGManager manager;
    manager.Init(common::CInterfacePtr<IZPKFile>(archive.Get(), true), false);
    const bool loaded = manager.LoadCG("d" + std::to_string(levels)).IsValid();
    platform::SetConsoleCapture(nullptr);
    return loaded ? Outcome::kLoaded : Outcome::kRefused;
}

// A glyph pack whose index names more fonts than any pack holds.
Bytes GlyphPackOfManyFonts() {
    const uint32_t index = 64u << 20;
    Bytes out;
    PutText(out, "FNA");
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, index);
    Put32(out, index / 4 - 1);  // fonts, each with no heights
    out.resize(16 + index, 0);
    return out;
}

Outcome OpenGlyphPack(const Bytes& file, const std::string& scratch) {
    mainsystem::SetGameFolder(scratch);
    WriteFile(scratch + "/gameFont.fnl", file);
    textsurface::CExternalFontPack pack;
    return pack.Open("gameFont.fnl") ? Outcome::kLoaded : Outcome::kRefused;
}

HOSTILE_ROWS(Row{"ccr/cut-of-gigabytes", CutOfGigabytes, LoadCG, Row::Expect::kRefused},
             Row{"dcf/mask-that-does-not-unpack", DifferenceMaskThatDoesNotUnpack, LoadCG, Row::Expect::kRefused},
             Row{"pcf/picture-of-gigabytes", CroppedPictureOfGigabytes, LoadCG, Row::Expect::kRefused},
             Row{"bmp/header-of-gigabytes", BMPOfGigabytes, LoadCG, Row::Expect::kRefused},
             Row{"tga/run-length-past-the-picture-bound", TGAPastThePictureBound, LoadCG, Row::Expect::kRefused},
             Row{"qnt/part-that-does-not-unpack", QNTPartThatDoesNotUnpack, LoadCG, Row::Expect::kRefused},
             Row{"qmw/alpha-that-does-not-unpack", QMWAlphaThatDoesNotUnpack, LoadCG, Row::Expect::kRefused},
             Row{"png/image-data-stated-past-the-end", PNGStatingMoreThanItHolds, LoadCG, Row::Expect::kRefused},
             Row{"jpeg/frame-claiming-a-huge-picture", JPEGClaimingAHugePicture, LoadCG, Row::Expect::kRefused},
             Row{"fnl/index-of-many-fonts", GlyphPackOfManyFonts, OpenGlyphPack});

// The fault seen: every level of a chain decoded before its base, all of them held at once. 31
// levels of 2304 x 4096 pass the chain's bound and are refused before anything is decoded; 24
// levels of 2048 x 4096 are within it and load holding the base and one level at a time.
HOSTILE_ROWS(Row{"dcf/chain-of-31-large-levels", [] { return OneColourPNG(2304, 4096); },
                 [](const Bytes& file, const std::string& scratch) { return LoadDifferenceChain(file, scratch, 31); },
                 Row::Expect::kRefused},
             Row{"dcf/chain-within-the-bound-holds-two-pictures", [] { return OneColourPNG(2048, 4096); },
                 [](const Bytes& file, const std::string& scratch) { return LoadDifferenceChain(file, scratch, 24); },
                 Row::Expect::kLoaded});

}  // namespace
}  // namespace hostile

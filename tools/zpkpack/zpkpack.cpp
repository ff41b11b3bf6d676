/*
 * Turns named byte buffers into one archive: entries get their offsets first, their records go
 * into a deflated table, a version-specific head is built around that table, and the raw data
 * follows in the same order. Entries come from the caller, from a folder or from a list file.
 * Failures come back as false, with a text where the caller gave room for one. Listing goes the
 * other way, through the runner's own reader, and swaps the process-wide game folder while it
 * works, so nothing else may depend on that folder meanwhile.
 */
#include "tools/zpkpack/zpkpack.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "archive/charindex.h"
#include "archive/zpkfile.h"
#include "foundation/common/codepage.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/wembly/zlibcodec.h"
#include "platform/files.h"
#include "tools/common/toolfile.h"

namespace zpkpack {

namespace {

namespace fs = std::filesystem;

// What the reader ignores, given fixed values so that equal input gives equal files.
constexpr int32_t kIgnoredHeaderValue = 0;
constexpr char kBlockTag[4] = {'Z', 'T', 'B', 'L'};

// The result is false in either case, so a caller can report and fail in one return statement; a
// null error just drops the text.
bool SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Both table kinds end a record with two values the reader ignores (A and B), then where the
// entry's data starts and how long it is.
template <typename Maker>
void WriteRecordEnd(Maker& table, uint32_t offset, size_t size) {
    table.WriteInt32(kIgnoredHeaderValue);  // value A
    table.WriteInt32(kIgnoredHeaderValue);  // value B
    // Counted from the data start, not the file start: the table is compressed after it is filled,
    // so the size of the head is not known yet.
    table.WriteInt32(static_cast<int32_t>(offset));
    table.WriteInt32(static_cast<int32_t>(size));
}

bool Deflate(const std::vector<uint8_t>& table, std::vector<uint8_t>& packed) {
    common::CInterfacePtr<ICompressor> deflater = wembly::CreateZlibCompressor(wembly::kZlibModeBest);
    if (deflater.IsNull()) return false;
    common::CInterfacePtr<IMemory> memory(deflater->Compress(table.data(), static_cast<uint32_t>(table.size())));
    if (memory.IsNull()) return false;
    const uint8_t* p = memory->GetData();
    packed.assign(p, p + memory->GetSize());
    return true;
}

// Offsets of the entries' bytes, relative to the data start; false past 32 bits.
bool LayOut(const std::vector<SEntry>& entries, std::vector<uint32_t>& offsets, uint64_t& total) {
    total = 0;
    offsets.clear();
    for (const SEntry& e : entries) {
        // This tests where the entry starts and how large it is; where the last one ends is left
        // to BuildArchive, which adds the head. Sizes 5, 0 and 7 give offsets 0, 5 and 5 and a
        // total of 12, so an empty entry shares its offset with the next.
        if (total > 0xFFFFFFFFu || e.data.size() > 0xFFFFFFFFu) return false;
        offsets.push_back(static_cast<uint32_t>(total));
        total += e.data.size();
    }
    return true;
}

bool BuildVersion2(const std::vector<SEntry>& entries, const SOptions& options, const std::vector<uint32_t>& offsets,
                   std::vector<uint8_t>& out, std::string* error) {
    fileimage::CFileImageMaker table;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].name;
        // The field keeps a NUL after the name and is padded to 4 bytes.
        const size_t field = (name.size() + 4) & ~size_t{3};
        // Both lengths are stored, the real one and the padded one. A 3-byte name gives (3 + 4) &
        // ~3 = 4, a 4-byte name gives 8, so a name that already fills its last word still gets a
        // NUL.
        table.WriteInt32(static_cast<int32_t>(name.size()));
        table.WriteInt32(static_cast<int32_t>(field));
        table.WriteText(name);
        for (size_t k = name.size(); k < field; ++k) table.WriteByte(0);
        WriteRecordEnd(table, offsets[i], entries[i].data.size());
    }
    std::vector<uint8_t> packed;
    if (!Deflate(table.GetData(), packed)) return SetError(error, "the entry table could not be compressed");

    // The 44 bytes are what WrapVersion2Table writes before the packed table. It cuts values to 32
    // bits silently, so the limit has to be tested before calling it.
    const uint64_t dataOffset = 44 + uint64_t{packed.size()};
    if (dataOffset > 0xFFFFFFFFu) return SetError(error, "the entry table is too large");
    // blockSize and dataOffset stay at -1 and are worked out from the packed table; tableSize has
    // no such default and must be the size before deflating.
    SV2Header header;
    header.archiveFlag = options.archiveFlag;
    header.count = static_cast<uint32_t>(entries.size());
    header.tableSize = table.GetSize();
    out = WrapVersion2Table(packed, header);
    return true;
}

bool BuildVersion3(const std::vector<SEntry>& entries, const SOptions& options, const std::vector<uint32_t>& offsets,
                   std::vector<uint8_t>& out, std::string* error) {
    // Starts empty and is shared by the Encode calls, and WriteCharTable stores it in the head.
    // The names must therefore be encoded first, although the character table comes before them in
    // the file.
    std::vector<char> charMap;
    fileimage::CFileImageBitMaker table;
    table.WriteBits(0, 1);
    table.WriteInt32(static_cast<int32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        table.WriteBits(0, 2);
        charindex::WriteCharIndexList(table, charindex::Encode(charMap, entries[i].name, true));
        WriteRecordEnd(table, offsets[i], entries[i].data.size());
    }
    std::vector<uint8_t> packed;
    if (!Deflate(table.GetData(), packed)) return SetError(error, "the entry table could not be compressed");

    fileimage::CFileImageBitMaker header;
    header.WriteInt32(3);
    header.WriteBits(options.archiveFlag ? 1 : 0, 1);
    charindex::WriteCharTable(header, charMap);
    header.WriteInt32(static_cast<int32_t>(packed.size()));
    header.WriteInt32(static_cast<int32_t>(table.GetSize()));
    header.WriteBytes(packed.data(), static_cast<int32_t>(packed.size()));
    // The length goes into a signed 32-bit field, which halves the limit that offsets have.
    if (header.GetSize() > 0x7FFFFFFFu) return SetError(error, "the entry table is too large");

    fileimage::CFileImageMaker file;
    // This version stores no data offset: the length counts what follows these first 8 bytes, and
    // the head ends with the packed table, so the data starts at 8 plus that length.
    file.WriteText("ZPKH");
    file.WriteInt32(static_cast<int32_t>(header.GetSize()));
    file.WriteBytes(header.GetData().data(), static_cast<int32_t>(header.GetSize()));
    out = file.TakeData();
    return true;
}

// Sets no message, because the caller knows which list line named the file.
bool ReadFile(const fs::path& path, std::vector<uint8_t>& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

}  // namespace

// out is replaced only after the last check, so a failure leaves the caller's buffer as it was.
// The data must be appended in the order LayOut counted it, or the stored offsets point at the
// wrong entries.
bool BuildArchive(const std::vector<SEntry>& entries, const SOptions& options, std::vector<uint8_t>& out,
                  std::string* error) {
    if (options.version != 2 && options.version != 3) return SetError(error, "the version must be 2 or 3");
    std::vector<uint32_t> offsets;
    uint64_t total = 0;
    if (!LayOut(entries, offsets, total)) return SetError(error, "the entries pass 4 GiB");
    std::vector<uint8_t> head;
    const bool ok = options.version == 2 ? BuildVersion2(entries, options, offsets, head, error)
                                         : BuildVersion3(entries, options, offsets, head, error);
    if (!ok) return false;
    // The head uses up part of the range: with a 100-byte head, the data may take 0xFFFFFFFF - 100
    // bytes.
    if (head.size() + total > 0xFFFFFFFFu) return SetError(error, "the archive passes 4 GiB");
    out = std::move(head);
    out.reserve(out.size() + total);
    for (const SEntry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
    return true;
}

bool WriteArchive(const std::string& path, const std::vector<SEntry>& entries, const SOptions& options,
                  std::string* error) {
    std::vector<uint8_t> bytes;
    // The archive is complete in memory before the file is touched, so refused input leaves path
    // alone.
    if (!BuildArchive(entries, options, bytes, error)) return false;
    return toolfile::WriteWhole(path, bytes, error);
}

bool CollectFolder(const std::string& folder, std::vector<SEntry>& entries, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return SetError(error, "not a folder: " + folder);
    // Gathered apart from entries, so a failure halfway adds nothing and the sort leaves the
    // caller's earlier entries where they are.
    std::vector<SEntry> found;
    // A failed step sets ec and ends the loop; the check after it makes that an error instead of a
    // short list. Links to folders are not entered, as is the iterator's default.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string rel = fs::relative(it->path(), folder, ec).generic_string();
        std::replace(rel.begin(), rel.end(), '/', '\\');
        SEntry entry;
        entry.name = common::Cp932(rel);
        if (!toolfile::ReadWhole(it->path().string(), entry.data, error)) return false;
        found.push_back(std::move(entry));
    }
    if (ec) return SetError(error, "cannot list " + folder + ": " + ec.message());
    // A directory walk has no fixed order; sorting by the cp932 bytes makes the result independent
    // of it.
    std::sort(found.begin(), found.end(), [](const SEntry& a, const SEntry& b) { return a.name < b.name; });
    entries.insert(entries.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
}

bool CollectList(const std::string& listFile, std::vector<SEntry>& entries, std::string* error) {
    std::string text;
    if (!toolfile::ReadWhole(listFile, text, error)) return false;
    std::istringstream in(text);
    const fs::path base = fs::path(listFile).parent_path();
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        // Skipped lines count too, so the number in a message matches the line in an editor.
        ++lineNo;
        // getline leaves the CR of a CRLF line, which would otherwise end up in the file name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // Only the first tab splits, so later ones belong to the file name. Blanks around either
        // part are kept.
        const size_t tab = line.find('\t');
        const std::string file = tab == std::string::npos ? line : line.substr(tab + 1);
        SEntry entry;
        entry.name = common::Cp932(tab == std::string::npos ? line : line.substr(0, tab));
        // An absolute file name replaces base altogether, as joining paths does.
        const fs::path path = base / fs::u8path(file);
        std::error_code ec;
        if (!ReadFile(path, entry.data))
            return SetError(error, listFile + ":" + std::to_string(lineNo) + ": cannot read " + file + " (as " +
                                       fs::absolute(path, ec).lexically_normal().string() +
                                       ": a list names its files from its own folder)");
        // Goes straight into the caller's entries in list order, so those read before a failing
        // line stay there.
        entries.push_back(std::move(entry));
    }
    return true;
}

std::vector<uint8_t> WrapVersion2Table(const std::vector<uint8_t>& packedTable, const SV2Header& header) {
    const int64_t packedSize = static_cast<int64_t>(packedTable.size());
    fileimage::CFileImageMaker file;
    file.WriteText("ZPKH");
    file.WriteInt32(kIgnoredHeaderValue);
    file.WriteText("TamsArch");
    file.WriteInt32(2);
    file.WriteInt32(header.archiveFlag ? 1 : 0);
    // Made up of 28 header bytes, 16 bytes of block fields and the table: 100 packed bytes put the
    // data at 144.
    file.WriteInt32(static_cast<int32_t>(header.dataOffset >= 0 ? header.dataOffset : 44 + packedSize));
    file.WriteBytes(kBlockTag, 4);
    // Counted from the block tag on, so 100 packed bytes give 116.
    file.WriteInt32(static_cast<int32_t>(header.blockSize >= 0 ? header.blockSize : 16 + packedSize));
    file.WriteInt32(static_cast<int32_t>(header.tableSize));
    file.WriteInt32(static_cast<int32_t>(header.count));
    file.WriteBytes(packedTable.data(), static_cast<int32_t>(packedTable.size()));
    return file.TakeData();
}

bool ListArchive(const std::string& path, std::vector<SListedEntry>& entries, std::string* error) {
    // Cleared before the first check, so a false result comes with an empty list.
    entries.clear();
    const std::filesystem::path file(path);
    if (file.extension() != ".zpk") {
        if (error) *error = path + ": the archive's name must end in .zpk";
        return false;
    }
    std::string folder;
    // Made absolute first, since a bare file name has no parent path.
    const std::filesystem::path parent = std::filesystem::absolute(file).parent_path();
    if (!platform::files::ToEnginePath(parent.string(), folder)) {
        if (error) *error = path + ": the folder cannot be named in cp932";
        return false;
    }
    // The reader opens archives by name below the game folder.
    const std::string previous = mainsystem::GameFolder();
    // There must be no return between here and the call that restores previous, or the process
    // keeps this folder.
    mainsystem::SetGameFolder(folder);
    common::CInterfacePtr<zpkfactory::CZPKFile> archive(new zpkfactory::CZPKFile());
    std::string stem;
    const bool opened = platform::files::ToEnginePath(file.stem().string(), stem) && archive->Open(stem);
    if (opened) {
        for (int32_t i = 0; i < archive->GetCount(); ++i) {
            common::CStringWrapper name;
            archive->GetEntryName(&name, i);
            SListedEntry entry;
            // The converted name is for the caller only; the lookups below use the stored cp932
            // bytes, as the conversion can lose characters.
            common::ConvertSjisToUtf8(entry.name, name.Text());
            std::string where;
            uint64_t offset = 0;
            archive->GetEntryPlace(name.Text().c_str(), where, offset, entry.size);
            // Loaded just to learn whether the data can be read, then released at once.
            if (IMemory* data = archive->Load(name.Text().c_str())) {
                data->Release();
            } else {
                std::error_code ec;
                const uintmax_t fileSize = std::filesystem::file_size(file, ec);
                // The end is exclusive: offset 1000 and size 500 print as 1000..1500. A file size
                // that cannot be read prints as 0.
                entry.damage = "its data (bytes " + std::to_string(offset) + ".." +
                               std::to_string(offset + entry.size) + ") lies past the end of the " +
                               std::to_string(ec ? 0 : fileSize) + "-byte file: the archive is cut";
            }
            entries.push_back(std::move(entry));
        }
    }
    mainsystem::SetGameFolder(previous);
    if (!opened && error) *error = path + ": not an archive the runner can open";
    return opened;
}

}  // namespace zpkpack

/*
 * Compiles scenario text into archive entries and reads such entries back as text. CompileFile
 * turns a UTF-8 file into cp932 and passes it to CompileText, which checks the top level, then
 * parses and compiles function by function; CheckNames afterwards looks over the list gathered
 * from the files. In the other direction, ReadArchiveEntry fetches the bytes of one entry and
 * DumpCompiled prints them. Names and text are cp932 while being worked on and go through Utf8 for
 * messages and dumps. ReadArchiveEntry also changes the process-wide game folder for the length of
 * a load.
 */
#include "tools/sfpack/sfpack.h"

#include <filesystem>
#include <map>

#include "adv/advengine/functionsyntax.h"
#include "archive/zpkfile.h"
#include "foundation/common/codepage.h"
#include "foundation/common/memory.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/processwide.h"
#include "platform/files.h"
#include "tools/common/toolfile.h"

namespace sfpack {
namespace {

std::string Utf8(const std::string& cp932) {
    std::string out;
    common::ConvertSjisToUtf8(out, cp932);
    return out;
}

std::string At(const std::string& label, int32_t line, int32_t column, const std::string& message) {
    return label + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

// The top level must be nothing but functions. Reports the first token that is not "void" or
// the name of a function without a body.
bool CheckTopLevel(const std::string& text, const std::string& label, std::string& error) {
    advengine::CTokenAnalyser analyser(text.data(), text.data() + text.size());
    for (;;) {
        const advengine::CToken word = analyser.NextToken();
        // The end of text is accepted only here, between functions, so an empty text passes too.
        if (word.Is(advengine::kTokenEndOfText)) return true;
        if (!word.IsWord("void")) {
            error = At(label, word.GetLine(), word.GetColumn(),
                       "expected \"void\" and a function, found \"" + Utf8(word.GetText()) + "\"");
            return false;
        }
        const advengine::CToken name = analyser.NextToken();
        if (name.Is(advengine::kTokenEndOfText)) {
            // There is no name token to point at, so the position is that of the "void".
            error = At(label, word.GetLine(), word.GetColumn(), "\"void\" without a function");
            return false;
        }
        for (;;) {
            // Whatever stands between the name and the opening brace is passed over without a
            // check.
            const advengine::CToken t = analyser.SkipToken();
            if (t.Is(advengine::kTokenEndOfText)) {
                error = At(label, name.GetLine(), name.GetColumn(),
                           "the function \"" + Utf8(name.GetText()) + "\" has no body");
                return false;
            }
            if (t.Is(advengine::kTokenOpenBrace)) {
                // Puts the brace back so that the body is read from its opening brace on.
                analyser.Unget();
                break;
            }
        }
        // The callback drops the tokens, as the call only has to move past the body. A false
        // result ends the scan as passed: this check judges what stands outside the bodies, and
        // CompileText parses the functions afterwards.
        if (!advengine::ForEachBodyToken(analyser, [](advengine::CToken&&) {})) return true;
    }
}

}  // namespace

// Expects cp932 text and appends to entries without clearing it, so several files can share one
// list. On failure the functions compiled so far stay in it: if the second of three is bad, the
// first has already been added. A caller that gets false should drop the list.
bool CompileText(const std::string& cp932, const std::string& label, std::vector<zpkpack::SEntry>& entries,
                 std::string& error) {
    if (!CheckTopLevel(cp932, label, error)) return false;
    // Read once: every function is parsed from where the one pass found it.
    advengine::CFunctionText text(cp932.data(), cp932.size());
    const std::vector<std::string>& names = text.GetNames();
    std::map<std::string, bool> seen;
    advengine::CFunctionSyntax function;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // Looking up a new name inserts it as false, so the first "f" passes and is then set to
        // true; a second "f" in the same text finds true and is refused.
        if (seen[name]) {
            error = label + ": the function \"" + Utf8(name) + "\" is defined twice";
            return false;
        }
        seen[name] = true;
        // The index is the function's position in GetNames. One syntax object serves the whole
        // loop, so parsing has to come before BuildLines, and that before WriteCompiled, in each
        // round.
        if (!function.ParseFunctionText(text, i)) {
            error = label + ": the function \"" + Utf8(name) + "\" could not be read";
            return false;
        }
        advengine::CToken errorToken;
        std::string message;
        if (!function.BuildLines(errorToken, message)) {
            error = At(label, errorToken.GetLine(), errorToken.GetColumn(), Utf8(message));
            return false;
        }
        zpkpack::SEntry entry;
        // The name stays in cp932, the encoding in which ReadArchiveEntry later asks for it.
        entry.name = name;
        std::string reason;
        if (!function.WriteCompiled(entry.data, &reason)) {
            error = label + ": the function \"" + Utf8(name) + "\": " + reason;
            return false;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

bool CompileFile(const std::string& path, std::vector<zpkpack::SEntry>& entries, std::string& error) {
    std::string utf8;
    if (!toolfile::ReadWhole(path, utf8, &error)) return false;
    // Drops a UTF-8 byte order mark, which would otherwise stand before the first "void". A file
    // shorter than three bytes compares unequal and is left alone.
    if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) utf8.erase(0, 3);
    if (utf8.find('\0') != std::string::npos) {
        error = path + ": holds a NUL byte";
        return false;
    }
    std::string cp932;
    if (!common::ConvertUtf8ToSjis(cp932, utf8)) {
        error = path + ": holds a character that cp932 cannot hold";
        return false;
    }
    // The path becomes the label, so compile errors start with the file name the user gave.
    return CompileText(cp932, path, entries, error);
}

bool CheckNames(const std::vector<zpkpack::SEntry>& entries, std::string& error) {
    std::map<std::string, std::string> keys;
    for (const zpkpack::SEntry& e : entries) {
        // Compares the keys made from the names, not the names themselves, so two different
        // spellings with one key clash as well as equal names do. When the key is already there,
        // emplace adds nothing and the iterator leads to the earlier name, which the message
        // quotes first.
        const auto [it, added] = keys.emplace(zpkfactory::MakeEntryKey(e.name), e.name);
        if (!added) {
            error =
                "the functions \"" + Utf8(it->second) + "\" and \"" + Utf8(e.name) + "\" would share one archive entry";
            return false;
        }
    }
    return true;
}

bool DumpCompiled(const std::vector<uint8_t>& entry, std::string& out) {
    advengine::CFunctionSyntax function;
    fileimage::CFileImageBitAnalyser reader(entry);
    if (!function.ReadCompiled(reader)) return false;
    // Cleared only after the entry was read, so out keeps its old content on failure.
    out.clear();
    for (int32_t i = 0; i < function.GetLineCount(); ++i) {
        out += std::to_string(function.GetLineKind(i)) + "\t" + std::to_string(function.GetLineNumber(i)) + "\t" +
               std::to_string(function.GetLineColumn(i)) + "\t" + Utf8(function.GetLineText(i)) + "\n";
    }
    const advengine::CCharMap& map = function.GetCharMap();
    for (const auto& [key, value] : function.GetAttributes())
        out += "attribute\t" + Utf8(map.Decode(key)) + "\t" + Utf8(map.Decode(value)) + "\n";
    return true;
}

bool ReadArchiveEntry(const std::string& archive, const std::string& name, std::vector<uint8_t>& out,
                      std::string& error) {
    const std::filesystem::path file(archive);
    // Open below gets the stem without its extension, so another extension could not be passed on.
    // The comparison is case-sensitive: "A.ZPK" is refused.
    if (file.extension() != ".zpk") {
        error = archive + ": the archive's name must end in .zpk";
        return false;
    }
    if (!std::filesystem::is_regular_file(file)) {
        error = archive + ": cannot be read";
        return false;
    }
    std::string folder, stem, entryName;
    // Made absolute first because a bare "scn.zpk" has an empty parent path; this way the folder
    // is the current directory and the stem is "scn".
    if (!platform::files::ToEnginePath(std::filesystem::absolute(file).parent_path().string(), folder) ||
        !platform::files::ToEnginePath(file.stem().string(), stem)) {
        error = archive + ": the path cannot be named in cp932";
        return false;
    }
    if (!common::ConvertUtf8ToSjis(entryName, name)) {
        error = name + ": not a name cp932 can hold";
        return false;
    }
    // The reader opens archives by name below the game folder.
    const std::string previous = mainsystem::GameFolder();
    // Set only after the checks and conversions that can return early, and put back before the
    // results are judged, so each return below leaves the previous folder in place. Both Open and
    // Load run in between.
    mainsystem::SetGameFolder(folder);
    common::CInterfacePtr<zpkfactory::CZPKFile> zpk(new zpkfactory::CZPKFile());
    const bool opened = zpk->Open(stem);
    common::CInterfacePtr<IMemory> data(opened ? zpk->Load(entryName.c_str()) : nullptr);
    mainsystem::SetGameFolder(previous);
    if (!opened) {
        error = archive + ": not an archive the runner can open";
        return false;
    }
    if (data.IsNull()) {
        error = archive + ": no entry \"" + name + "\"";
        return false;
    }
    // Copies the bytes, since data releases its hold on the memory when this function returns.
    out.assign(data->GetData(), data->GetData() + data->GetSize());
    return true;
}

}  // namespace sfpack

/*
 * Builds readers from binary or text sources and hands them out as counted pointers. A reader
 * pairs a definition set with an analyser: a load empties the set and lets the analyser fill it,
 * while a reload fills a separate set first. The file, folder and memory loaders share one helper
 * that makes the reader, runs the load and reports a failure. Script name queries collect into a
 * plain vector and touch the script array only afterwards.
 */
#include "exfile/exloader.h"

#include <climits>
#include <cstring>

#include "exfile/exreaderlist.h"
#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "foundation/shellapi/usernotice.h"
#include "vm/api/vmarray.h"

namespace exfile {

// Clearing comes before the read, so a failed load loses the earlier definitions too, unlike a
// failed Reload.
bool CEXReader::LoadBinaryFile(const char* path) {
    m_factory.Clear();
    return m_analyser.LoadBinaryFile(m_factory, path);
}

bool CEXReader::LoadBinary(const char* data, int32_t length) {
    m_factory.Clear();
    return m_analyser.LoadBinary(m_factory, data, length);
}

bool CEXReader::LoadFolder(const char* folder, IDebugFile* debugFile) {
    m_factory.Clear();
    return m_analyser.LoadFolder(m_factory, folder, debugFile);
}

bool CEXReader::LoadTextFile(const char* path, IDebugFile* debugFile) {
    m_factory.Clear();
    return m_analyser.LoadTextFile(m_factory, path, debugFile);
}

bool CEXReader::LoadText(const char* data, int32_t length, IDebugFile* debugFile) {
    m_factory.Clear();
    return m_analyser.LoadText(m_factory, data, length, debugFile);
}

bool CEXReader::Reload() {
    // Read into a set of its own: a reload that fails (a typo while the game runs) keeps the
    // definitions last read.
    CDefineDataFactory fresh;
    if (!m_analyser.Reload(fresh)) return false;
    // Reached only on success; until here m_factory has not been touched.
    m_factory.TakeFrom(fresh);
    return true;
}

bool CEXReader::CollectNames(const char* path, bool values, std::vector<std::string>& names) {
    return m_factory.CollectNames(path ? path : "", values, names);
}

namespace {

// Appends the names to the script string array: grown by their number, filled from its old count.
bool AppendNames(IVMArray* list, const std::vector<std::string>& names) {
    // Nothing to add counts as success, before the array's element type is looked at.
    if (names.empty()) return true;
    // Checked before growing: a wrong array keeps its contents.
    if (!vormelvm::IsStringElementType(list->GetElementType())) return false;
    const int32_t old = list->GetCount();
    // Keeps the new size within int: with old at INT32_MAX - 5, five names pass and six are
    // refused.
    if (names.size() > static_cast<size_t>(INT32_MAX - old)) return false;
    if (!list->Resize(old + static_cast<int32_t>(names.size()))) return false;
    // A failure part way leaves the array at its grown size with the earlier names set.
    for (size_t i = 0; i < names.size(); ++i)
        if (!list->SetString(old + static_cast<int32_t>(i), names[i].c_str())) return false;
    return true;
}

}  // namespace

bool CEXReader::GetTreeNames(IVMArray* list, const char* path) {
    if (!list) return false;
    std::vector<std::string> names;
    // When CollectNames fails, the append is skipped and the array stays as it was.
    return CollectNames(path, false, names) && AppendNames(list, names);
}

bool CEXReader::GetValueNames(IVMArray* list, const char* path) {
    if (!list) return false;
    std::vector<std::string> names;
    return CollectNames(path, true, names) && AppendNames(list, names);
}

void ReportEXReaderFailure(CEXReader& reader) {
    std::string log;
    reader.GetAnalyser().TakeLog(log);
    std::string text;
    // Only this heading is converted; the log is joined to it as it comes.
    common::ConvertUtf8ToSjis(text, "外部定義の解析に失敗しました。\n===== ログ =====\n");
    usernotice::Error(text + log);
}

IDebugFile* QueryDebugFile() {
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    if (!mainSystem) return nullptr;
    return static_cast<IDebugFile*>(mainSystem->QueryInterface(&iid::IDebugFile));
}

namespace {

template <typename Load>
common::CInterfacePtr<IEXReader> Create(Load load) {
    auto* reader = new CEXReader();
    if (!load(*reader)) {
        // The log is held by the reader's analyser, so it has to be shown before Release, which
        // may destroy the reader.
        ReportEXReaderFailure(*reader);
        reader->Release();
        return {};
    }
    return common::CInterfacePtr<IEXReader>(reader);
}

}  // namespace

common::CInterfacePtr<IEXReader> CreateEXReaderFromBinaryFile(const char* path) {
    return Create([&](CEXReader& r) { return r.LoadBinaryFile(path); });
}

common::CInterfacePtr<IEXReader> CreateEXReaderFromBinary(const char* data, int32_t length) {
    return Create([&](CEXReader& r) { return r.LoadBinary(data, length); });
}

common::CInterfacePtr<IEXReader> CreateEXReaderFromFolder(const char* folder) {
    IDebugFile* debugFile = QueryDebugFile();
    return Create([&](CEXReader& r) { return r.LoadFolder(folder, debugFile); });
}

common::CInterfacePtr<IEXReader> CreateEXReaderFromTextFile(const char* path) {
    IDebugFile* debugFile = QueryDebugFile();
    return Create([&](CEXReader& r) { return r.LoadTextFile(path, debugFile); });
}

common::CInterfacePtr<IEXReader> CreateEXReaderFromText(const char* data, int32_t length) {
    IDebugFile* debugFile = QueryDebugFile();
    return Create([&](CEXReader& r) { return r.LoadText(data, length, debugFile); });
}

common::CInterfacePtr<IEXReader> CreateEXReader(const char* data, int32_t length) {
    // The signature test below reads up to byte 11, so it needs at least 12 bytes. Short text is
    // turned away here as well, since the format is not known yet.
    if (!data || length <= 11) {
        std::string text;
        common::ConvertUtf8ToSjis(text, "空の外部定義バイナリファイルです");
        common::TraceOutput(text + "\n");
        return {};
    }
    // Bytes 4 to 7 are not compared; data with only one of the two tags goes to the text parser.
    if (std::memcmp(data, "HEAD", 4) == 0 && std::memcmp(data + 8, "EXTF", 4) == 0) {
        return CreateEXReaderFromBinary(data, length);
    }
    return CreateEXReaderFromText(data, length);
}

common::CInterfacePtr<IEXReaderList> CreateEXReaderList() {
    return common::CInterfacePtr<IEXReaderList>(new CEXReaderList());
}

}  // namespace exfile

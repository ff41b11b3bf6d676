// EX reader objects and the ways the rest of the system makes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exfile/exanalyser.h"
#include "exfile/exdata.h"
#include "exfile/exreader.h"
#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"

namespace exfile {

// One loaded definition set and the loader that remembers its source. The set is its tree face.
class CEXReader : public common::SuicideRefCounter<IEXReader>, public IEXTreeReader {
public:
    CEXReader() = default;
    ~CEXReader() override = default;

    // Each load clears the set first.
    bool LoadBinaryFile(const char* path);
    bool LoadBinary(const char* data, int32_t length);
    bool LoadFolder(const char* folder, IDebugFile* debugFile);
    bool LoadTextFile(const char* path, IDebugFile* debugFile);
    bool LoadText(const char* data, int32_t length, IDebugFile* debugFile);

    // IEXReader. A reload that fails keeps the definitions and the source it had.
    bool Reload() override;
    // Append the names CollectNames gives to the script string array.
    bool GetTreeNames(IVMArray* list, const char* path) override;
    bool GetValueNames(IVMArray* list, const char* path) override;

    // The names GetTreeNames / GetValueNames append, in order.
    bool CollectNames(const char* path, bool values, std::vector<std::string>& names);

    // IEXTreeReader: the definition set's answers.
    int32_t GetType(const char* key) override { return m_factory.GetType(key); }
    bool Exists(const char* key) override { return m_factory.Exists(key); }
    int32_t GetInt(const char* key, int32_t defaultValue) override { return m_factory.GetInt(key, defaultValue); }
    float GetFloat(const char* key, float defaultValue) override { return m_factory.GetFloat(key, defaultValue); }
    void GetString(IString* out, const char* key, const char* defaultValue) override {
        m_factory.GetString(out, key, defaultValue);
    }
    int32_t CountTrees() override { return m_factory.CountTrees(); }
    int32_t CountValues() override { return m_factory.CountValues(); }
    bool GetTreeName(IString* out, int32_t index) override { return m_factory.GetTreeName(out, index); }
    bool GetValueName(IString* out, int32_t index) override { return m_factory.GetValueName(out, index); }
    IEXTreeReader* GetTree(const char* key) override { return m_factory.GetTree(key); }
    IEXTableReader* GetTable(const char* key) override { return m_factory.GetTable(key); }
    IEXArrayReader* GetArray(const char* key) override { return m_factory.GetArray(key); }

    CDefineDataFactory& GetFactory() { return m_factory; }
    CEXAnalyser& GetAnalyser() { return m_analyser; }

private:
    CDefineDataFactory m_factory;
    CEXAnalyser m_analyser;
};

// The main system's debug-information file, which text loads ask for Emvo constants; null
// without a main system or file.
IDebugFile* QueryDebugFile();

// Shows a failed load's log in the notice "外部定義の解析に失敗しました。" + log.
void ReportEXReaderFailure(CEXReader& reader);

// Each makes a reader and runs one load; on failure the log is shown and the pointer is empty.
common::CInterfacePtr<IEXReader> CreateEXReaderFromBinaryFile(const char* path);
common::CInterfacePtr<IEXReader> CreateEXReaderFromBinary(const char* data, int32_t length);
common::CInterfacePtr<IEXReader> CreateEXReaderFromFolder(const char* folder);
common::CInterfacePtr<IEXReader> CreateEXReaderFromTextFile(const char* path);
common::CInterfacePtr<IEXReader> CreateEXReaderFromText(const char* data, int32_t length);
// Binary when the bytes start "HEAD" and bytes 8..11 are "EXTF", else text. 11 bytes or fewer:
// a trace line and an empty pointer, no notice.
common::CInterfacePtr<IEXReader> CreateEXReader(const char* data, int32_t length);
// A new empty list; never fails.
common::CInterfacePtr<IEXReaderList> CreateEXReaderList();

}  // namespace exfile

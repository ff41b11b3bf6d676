// The EX text parser: runs one text load (token list stages, then the statement grammar) and
// fills a definition factory exactly as the binary reader would.
#pragma once

#include <cstdint>
#include <string>

#include "exfile/exbudget.h"
#include "exfile/exexpression.h"

class IDebugFile;

namespace exfile {

class CDefineData;
class CDefineDataFactory;
class CDefineDataTable;
class CDefineDataTree;
class CFormatData;
class CFormatDataList;
class CTokenList;

class CEXTextAnalyser {
public:
    // Messages go to the log (owned by the caller), one line each.
    explicit CEXTextAnalyser(std::string* log) : m_log(log) {}
    virtual ~CEXTextAnalyser() = default;

    // A file: its includes are expanded relative to its folder. Running out of memory, here as
    // in AnalyseMemory, is a failure with a log line like any other.
    bool Analyse(const std::string& path, CDefineDataFactory& factory, IDebugFile* debugFile);
    // Bytes: no path, so "#include" stays in the tokens.
    bool AnalyseMemory(const char* data, size_t size, CDefineDataFactory& factory, IDebugFile* debugFile);
    bool ParseDefinitions(CTokenList& list, CDefineDataFactory& factory);

private:
    enum class EVariant { kValue, kArrayElement, kFormatDefault, kCell };
    struct SParsed {
        bool isString = false;
        std::string text;
        SNumericValue number;
        std::string variable;  // the Emvo constant the value came from
    };

    bool Stages(CTokenList& list, CDefineDataFactory& factory, IDebugFile* debugFile, bool includes);
    bool ParseAssignment(CTokenList& list, CDefineData* definition, int32_t level);
    bool ParseArray(CTokenList& list, CDefineData* definition, int32_t level);
    bool ParseValueRule(CTokenList& list, EVariant variant, SParsed& out);
    bool CalculateExpression(CTokenList& list, SNumericValue& out, bool& ranOut);
    bool ParseTree(CTokenList& list, CDefineData* definition, bool extend);
    bool ParseTreeNodes(CTokenList& list, CDefineDataTree* root);
    bool ParseTable(CTokenList& list, CDefineData* definition, bool extend, int32_t level);
    bool ParseFormat(CTokenList& list, CFormatDataList& columns);
    bool ParseRows(CTokenList& list, CDefineDataTable* table);
    // Levels as formatconst::kEXMaxNesting counts them; false with a line past the cap.
    bool CheckLevel(int32_t level, const SToken* at);
    static bool Store(CDefineData* target, const SParsed& value, int32_t declaredType);
    static bool StoreDefault(CFormatData* column, const SParsed& value, int32_t declaredType);
    void Log(const char* utf8Message, const SToken* at);
    // One more object of the data model (formatconst::kEXMaxValues for the load); false, with a
    // line the first time, once the cap is reached.
    bool Make(const SToken* at);
    bool LoadAndParse(CTokenList& list, const std::string* path, const char* data, size_t size,
                      CDefineDataFactory& factory, IDebugFile* debugFile);

    std::string* m_log;
    CValueBudget m_budget;
};

}  // namespace exfile

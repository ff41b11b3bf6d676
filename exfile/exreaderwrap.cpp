/*
 * Wraps raw tree and array readers so that callers can use std::string and need no null checks of
 * their own. The wrapper methods forward to m_reader when it is set, and text comes back through a
 * local CStringWrapper. The free functions start from a counted IEXReader pointer instead and read
 * through its tree face.
 */
#include "exfile/exreaderwrap.h"

#include "exfile/exdata.h"

namespace common {

int32_t CEXTreeReader::GetInt(const std::string& key, int32_t defaultValue) const {
    return m_reader ? m_reader->GetInt(key.c_str(), defaultValue) : defaultValue;
}

float CEXTreeReader::GetFloat(const std::string& key, float defaultValue) const {
    return m_reader ? m_reader->GetFloat(key.c_str(), defaultValue) : defaultValue;
}

std::string CEXTreeReader::GetString(const std::string& key, const std::string& defaultValue) const {
    // The default is returned whole here; with a reader it is passed as a C string, which ends at
    // the first zero byte.
    if (!m_reader) return defaultValue;
    CStringWrapper out;
    m_reader->GetString(&out, key.c_str(), defaultValue.c_str());
    return out.Text();
}

std::string CEXTreeReader::GetTreeName(int32_t index) const {
    CStringWrapper out;
    // A missing reader and a failed read both give an empty text, so an empty result does not tell
    // whether the index was valid.
    return m_reader && m_reader->GetTreeName(&out, index) ? out.Text() : std::string();
}

std::string CEXTreeReader::GetValueName(int32_t index) const {
    CStringWrapper out;
    return m_reader && m_reader->GetValueName(&out, index) ? out.Text() : std::string();
}

IEXTreeReader* CEXTreeReader::GetTree(const std::string& key) const {
    return m_reader ? m_reader->GetTree(key.c_str()) : nullptr;
}

IEXTreeReader* CEXTreeReader::GetChildTree(const std::string& name) const {
    // A key would read quotes and backslashes in the name as its own syntax.
    if (auto* tree = dynamic_cast<exfile::CDefineDataTree*>(m_reader)) return tree->FindChild(name);
    // Also reached when m_reader is null, as dynamic_cast of null gives null; GetTree then answers
    // null.
    return GetTree(name);
}

IEXArrayReader* CEXTreeReader::GetArray(const std::string& key) const {
    return m_reader ? m_reader->GetArray(key.c_str()) : nullptr;
}

int32_t CEXTreeReader::CountTrees() const { return m_reader ? m_reader->CountTrees() : 0; }

// Zero without a reader, so a loop over the size does not run.
int32_t CEXArrayReader::GetSize() const { return m_reader ? m_reader->GetCount() : 0; }

int32_t CEXArrayReader::GetInt(int32_t index, int32_t defaultValue) const {
    return m_reader ? m_reader->GetInt(index, defaultValue) : defaultValue;
}

float CEXArrayReader::GetFloat(int32_t index, float defaultValue) const {
    return m_reader ? m_reader->GetFloat(index, defaultValue) : defaultValue;
}

std::string CEXArrayReader::GetString(int32_t index, const std::string& defaultValue) const {
    if (!m_reader) return defaultValue;
    CStringWrapper out;
    m_reader->GetString(&out, index, defaultValue.c_str());
    return out.Text();
}

// A counted copy keeps the reader alive while it is read, whatever another thread does to the
// shared pointer meanwhile.
int32_t GetEXReaderInt(const CInterfacePtr<IEXReader, 0>& reader, const std::string& key) {
    CInterfacePtr<IEXReader, 0> held(reader);
    IEXTreeReader* tree = GetEXTreeFace(held.Get());
    // With 0 as the fixed default, a missing key cannot be told from a stored 0.
    return tree ? tree->GetInt(key.c_str(), 0) : 0;
}

std::string GetEXReaderString(const CInterfacePtr<IEXReader, 0>& reader, const std::string& key,
                              const std::string& defaultValue) {
    CInterfacePtr<IEXReader, 0> held(reader);
    IEXTreeReader* tree = GetEXTreeFace(held.Get());
    if (!tree) return std::string();
    CStringWrapper out;
    tree->GetString(&out, key.c_str(), defaultValue.c_str());
    return out.Text();
}

IEXTreeReader* GetEXReaderTree(const CInterfacePtr<IEXReader, 0>& reader, const std::string& key) {
    CInterfacePtr<IEXReader, 0> held(reader);
    IEXTreeReader* tree = GetEXTreeFace(held.Get());
    // The local reference ends on return, so the tree stays valid only while the caller's own
    // reference keeps the reader, and until its next load.
    return tree ? tree->GetTree(key.c_str()) : nullptr;
}

IEXArrayReader* GetEXReaderArray(const CInterfacePtr<IEXReader, 0>& reader, const std::string& key) {
    CInterfacePtr<IEXReader, 0> held(reader);
    IEXTreeReader* tree = GetEXTreeFace(held.Get());
    // The array is borrowed under the same condition as the tree from GetEXReaderTree.
    return tree ? tree->GetArray(key.c_str()) : nullptr;
}

}  // namespace common

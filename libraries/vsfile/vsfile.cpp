#include "libraries/vsfile/vsfile.h"

#include <algorithm>
#include <cstring>

#include "libraries/binding/binding.h"
#include "libraries/savedata/savedata.h"

namespace vsfile {

namespace {

constexpr const char* kTag = "VSF";

std::unique_ptr<CVSFile> g_file;

}  // namespace

bool CheckHeader(fileimage::CFileImageAnalyser& reader) {
    std::string tag;
    int32_t version = -1;
    return reader.ReadString(tag) && tag == kTag && reader.ReadInt32(version) && version == 0;
}

CVSFile::~CVSFile() { Close(); }

bool CVSFile::Close() {
    const endstore::CEntry::CChange change(m_endStore);
    // A file that cannot be written is closed all the same: kept open, it took every later value
    // (answering true) while each open after it failed, and no end could write it either.
    const bool written = !m_writing || !m_writer || savedata::WriteSaveFile(m_fileName, m_writer->GetData());
    m_endStore.Leave();
    m_writing = false;
    m_reading = false;
    m_reader.reset();
    m_writer.reset();
    m_readBuffer.clear();
    return written;
}

bool CVSFile::OpenForWrite(const std::string& fileName) {
    // No name is no file: opened, its values would be written nowhere at the close.
    if (!Close() || fileName.empty()) return false;
    const endstore::CEntry::CChange change(m_endStore);
    m_writer = std::make_unique<fileimage::CFileImageMaker>();
    m_writer->WriteString(kTag);
    m_writer->WriteInt32(0);
    m_fileName = fileName;
    m_writing = true;
    // Every end writes what was written so far, the file staying open: a close after it writes
    // the rest.
    m_endStore.Join(
        "the script's open file (VSFile)", endstore::EOrder::kScriptFiles,
        [](void* store) {
            auto* self = static_cast<CVSFile*>(store);
            if (!self->m_writer) return endstore::NothingToWrite();
            return savedata::WriteSaveFile(self->m_fileName, self->m_writer->GetData()) ||
                   endstore::TellNotWritten(self->m_fileName);
        },
        this);
    return true;
}

bool CVSFile::OpenForRead(const std::string& fileName) {
    if (!Close()) return false;
    std::vector<uint8_t> bytes;
    if (!savedata::ReadSaveFile(fileName, bytes, kMaxFileBytes)) return false;
    return StartReading(std::move(bytes), fileName);
}

bool CVSFile::StartReading(std::vector<uint8_t> bytes, const std::string& fileName) {
    if (m_writing || m_reading) return false;
    if (bytes.empty()) return true;
    m_readBuffer = std::move(bytes);
    auto reader = std::make_unique<fileimage::CFileImageAnalyser>(m_readBuffer);
    if (!CheckHeader(*reader)) {
        m_readBuffer.clear();
        return false;
    }
    m_reader = std::move(reader);
    m_fileName = fileName;
    m_reading = true;
    return true;
}

bool CVSFile::CanWrite(size_t bytes) const {
    return m_writing && m_writer && bytes <= kMaxFileBytes - std::min<size_t>(m_writer->GetSize(), kMaxFileBytes);
}

bool CVSFile::WriteBool(int32_t value) {
    const endstore::CEntry::CChange change(m_endStore);
    if (!CanWrite(2)) return false;
    m_writer->WriteByte(kTagBool);
    m_writer->WriteByte(static_cast<uint8_t>(value & 0xFF));
    return true;
}

bool CVSFile::WriteInt(int32_t value) {
    const endstore::CEntry::CChange change(m_endStore);
    if (!CanWrite(5)) return false;
    m_writer->WriteByte(kTagInt);
    m_writer->WriteInt32(value);
    return true;
}

bool CVSFile::WriteFloat(float value) {
    const endstore::CEntry::CChange change(m_endStore);
    if (!CanWrite(5)) return false;
    m_writer->WriteByte(kTagFloat);
    m_writer->WriteFloat(value);
    return true;
}

bool CVSFile::WriteString(const std::string& value) {
    const endstore::CEntry::CChange change(m_endStore);
    if (!CanWrite(value.size() + 2)) return false;
    m_writer->WriteByte(kTagString);
    m_writer->WriteString(value);
    return true;
}

bool CVSFile::TakeTag(uint8_t expected) {
    if (!m_reading || !m_reader) return false;
    uint8_t tag = 0;
    return m_reader->ReadByte(tag) && tag == expected;
}

bool CVSFile::ReadBool(int32_t& value) {
    uint8_t byte = 0;
    if (!TakeTag(kTagBool) || !m_reader->ReadByte(byte)) return false;
    value = byte;
    return true;
}

bool CVSFile::ReadInt(int32_t& value) { return TakeTag(kTagInt) && m_reader->ReadInt32(value); }

bool CVSFile::ReadFloat(float& value) { return TakeTag(kTagFloat) && m_reader->ReadFloat(value); }

bool CVSFile::ReadString(std::string& value) {
    std::string text;
    if (!TakeTag(kTagString) || !m_reader->ReadString(text)) return false;
    value = std::move(text);
    return true;
}

bool CreateVSFile() {
    g_file.reset();
    g_file = std::make_unique<CVSFile>();
    return true;
}

void ReleaseVSFile() { g_file.reset(); }

CVSFile* GetVSFile() { return g_file.get(); }

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

using vormelvm::ArgAt;

bool Call(CVSFile& file, uint32_t function, const std::vector<CHLLArg>& args) {
    const CHLLArg& a = ArgAt(args, 0);
    switch (function) {
    case kOpenVSFileForWrite: return file.OpenForWrite(a.ToString());
    case kOpenVSFileForRead: return file.OpenForRead(a.ToString());
    case kCloseVSFile: return file.Close();
    case kWriteVSBool: return file.WriteBool(a.ToInt());
    case kWriteVSInt: return file.WriteInt(a.ToInt());
    case kWriteVSFloat: return file.WriteFloat(a.ToFloat());
    case kWriteVSString: return file.WriteString(a.ToString());
    case kReadVSBool:
    case kReadVSInt: {
        // Without a place to store the value nothing is read, so the file keeps its place.
        int32_t* out = a.GetRefInt();
        int32_t value = 0;
        if (!out) return false;
        if (!(function == kReadVSBool ? file.ReadBool(value) : file.ReadInt(value))) return false;
        *out = value;
        return true;
    }
    case kReadVSFloat: {
        int32_t* out = a.GetRefFloat();
        float value = 0.0f;
        if (!out || !file.ReadFloat(value)) return false;
        std::memcpy(out, &value, sizeof value);
        return true;
    }
    case kReadVSString: {
        IString* out = a.GetRefString();
        std::string value;
        if (!out || !file.ReadString(value)) return false;
        out->SetString(value.c_str());
        return true;
    }
    default: return false;
    }
}

}  // namespace

CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    if (function > kReadVSString) {
        result->InitInvalid();
        return result;
    }
    result->InitBool(g_file && Call(*g_file, function, args));
    return result;
}

bool RegisterVSFileLibrary() { return hllbinder::RegisterBuiltinLibrary<kVSFileLibrary, &Dispatch>(); }

}  // namespace vsfile

/*
 * Lets scripts read and write text files by function number. Dispatch turns each numbered call
 * into one on the single manager, whose maps own a writer or a reader per open handle; whole-file
 * calls use no handle. Written text passes through ConvertLineEnds, while reading works on raw
 * bytes and cuts at the first NUL. The two opens report failure as -1, the other functions as
 * false, and a failed read leaves the caller's string as it was. CreateTextFileManager has to run
 * before Dispatch can reach a file.
 */
#include "libraries/textfile/textfile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "foundation/common/sjis.h"
#include "foundation/common/trace.h"
#include "libraries/binding/binding.h"

namespace textfile {

namespace {

std::unique_ptr<CTextFileManager> g_manager;

// The bytes before the first NUL.
std::string UpToNul(const char* data, size_t size) {
    const void* nul = std::memchr(data, 0, size);
    return std::string(data, nul ? static_cast<const char*>(nul) - data : size);
}

}  // namespace

std::string ConvertLineEnds(const std::string& text, bool& lastWasCR) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Both bytes are taken together because a second byte can itself lie in the lead range. In
        // 83 81 0A, looking at 81 alone would pair it with the LF and copy that without a CR; with
        // 83 81 taken as one character, the LF becomes CR LF.
        if (common::IsSJISLeadByte(c)) {
            out += text[i];
            if (i + 1 < text.size()) out += text[++i];
            lastWasCR = false;
        } else if (c == '\r') {
            out += '\r';
            lastWasCR = true;
        } else if (c == '\n') {
            if (!lastWasCR) out += '\r';
            out += '\n';
            lastWasCR = false;
        } else {
            out += text[i];
            lastWasCR = false;
        }
    }
    return out;
}

bool CTextFileReader::ReadAll(std::string& text) {
    // A file larger than the memory left is a read that fails, never the end of the game.
    try {
        return ReadAllUnguarded(text);
    } catch (const std::bad_alloc&) {
        DropBuffer();
        return false;
    }
}

bool CTextFileReader::ReadLine(std::string& text) {
    try {
        return ReadLineUnguarded(text);
    } catch (const std::bad_alloc&) {
        DropBuffer();
        m_line = std::string();
        return false;
    }
}

bool CTextFileReader::ReadAllUnguarded(std::string& text) {
    const uint32_t size = m_file.GetSize();
    if (size == 0) {
        text.clear();
        return true;
    }
    // No string could hold it: refused unread.
    if (size > kMaxTextBytes) return false;
    // Position() subtracts the bytes still buffered, so leftovers from ReadLine must go first.
    // With 10 of them kept, the position after this read would come out 10 short of the end, and
    // ReadLine would serve the old bytes again.
    DropBuffer();
    std::string bytes(size, '\0');
    if (!m_file.Seek(0) || !m_file.Read(bytes.data(), size)) return false;
    text = UpToNul(bytes.data(), bytes.size());
    return true;
}

bool CTextFileReader::ReadLineUnguarded(std::string& text) {
    // Whole runs between CRs are appended at once; the line is built in a kept buffer, so a
    // loop over a file's lines allocates only while lines grow.
    std::string& line = m_line;
    line.clear();
    // A line no string could hold is read to its end without being kept, and the read fails.
    bool tooLong = false;
    // The file's own position runs ahead of the lines, so Position() is compared instead. A
    // 100-byte file is read in one refill, leaving the file at 100; after a first line of 30
    // bytes, LF included, Position() is 30 and the next call still finds text.
    while (Position() < m_file.GetSize()) {
        if (m_next == m_buffer.size()) {
            // With the buffer used up, Position() equals the file's position, so the loop
            // condition makes the remainder at least 1.
            const uint32_t n = std::min(kBufferSize, m_file.GetSize() - m_file.GetPosition());
            m_buffer.resize(n);
            m_next = 0;
            if (!m_file.Read(m_buffer.data(), n)) {
                DropBuffer();
                return false;
            }
        }
        const char* from = m_buffer.data() + m_next;
        const size_t available = m_buffer.size() - m_next;
        // A second byte in cp932 is 0x40 or higher, so a plain byte search for LF or CR cannot
        // split a character. Without an LF, all that is buffered joins the line and the loop
        // refills.
        const void* lf = std::memchr(from, '\n', available);
        const size_t take = lf ? static_cast<size_t>(static_cast<const char*>(lf) - from) : available;
        for (const char *p = from, *end = from + take; p < end && !tooLong;) {
            const void* cr = std::memchr(p, '\r', static_cast<size_t>(end - p));
            const char* stop = cr ? static_cast<const char*>(cr) : end;
            line.append(p, stop);
            p = cr ? stop + 1 : end;
        }
        // Checked once per chunk, so a line can pass the limit by up to one buffer before its
        // storage is released.
        if (line.size() > kMaxTextBytes) {
            tooLong = true;
            std::string().swap(line);
        }
        m_next += take;
        if (lf) {
            ++m_next;  // the LF ends the line and is dropped
            break;
        }
    }
    if (tooLong) return false;
    // Cut only once the whole line is consumed: ab NUL cd LF gives ab, and the next read starts
    // after the LF, not at cd.
    if (const void* nul = std::memchr(line.data(), 0, line.size()))
        line.resize(static_cast<size_t>(static_cast<const char*>(nul) - line.data()));
    // The swap saves a copy and leaves m_line with the caller's old storage. At the end of the
    // file the result is an empty line and true, just as for a blank line; IsEnd tells the two
    // apart.
    text.swap(line);
    return true;
}

bool CTextFileWriter::Create(const std::string& path) {
    Close();
    const endstore::CEntry::CChange change(m_endStore);
    if (!m_file.Create(path)) {
        common::TraceOutputLine("text file " + filesystem::ShownPath(path) +
                                " not made: " + platform::files::LastWriteError());
        return false;
    }
    m_path = path;
    // Every end puts what was written so far in place, as the close would.
    m_endStore.Join(
        "the script's open text files", endstore::EOrder::kScriptFiles,
        [](void* store) {
            // The entry hands `this` back untyped. The pointer holds because a writer cannot be
            // copied and Close, which the destructor also runs, leaves the entry.
            auto* self = static_cast<CTextFileWriter*>(store);
            if (!self->m_file.IsOpen() || self->m_file.PutInPlace()) return true;
            common::TraceOutputLine("text file " + filesystem::ShownPath(self->m_path) +
                                    " not written: " + platform::files::LastWriteError());
            return endstore::TellNotWritten(filesystem::ShownPath(self->m_path));
        },
        this);
    return true;
}

bool CTextFileWriter::Close() {
    const endstore::CEntry::CChange change(m_endStore);
    m_endStore.Leave();
    // The writer can be given another file through Create. A CR that ended the old file would
    // otherwise make an LF at the start of the new one go out without its CR.
    m_lastWasCR = false;
    if (!m_file.IsOpen()) return true;
    bool ok = m_file.PutInPlace();
    if (!ok)
        common::TraceOutputLine("text file " + filesystem::ShownPath(m_path) +
                                " not written: " + platform::files::LastWriteError());
    // A file not put in place is removed: the old one stays.
    return m_file.Close() && ok;
}

bool CTextFileWriter::Write(const std::string& text) {
    const endstore::CEntry::CChange change(m_endStore);
    if (!m_file.IsOpen()) return false;
    if (text.empty()) return true;
    const std::string bytes = ConvertLineEnds(text, m_lastWasCR);
    return m_file.Write(bytes.data(), bytes.size());
}

// Both kinds draw from one number range, so a handle is in at most one map. The entry goes and the
// number is freed even when closing the file fails, so a failed close cannot be tried again.
bool CTextFileManager::Close(int32_t handle) {
    bool found = false, closed = false;
    if (auto w = m_writers.find(handle); w != m_writers.end()) {
        found = true;
        closed = w->second->Close();
        m_writers.erase(w);
    } else if (auto r = m_readers.find(handle); r != m_readers.end()) {
        found = true;
        closed = r->second->Close();
        m_readers.erase(r);
    }
    m_ids.Free(handle);
    return found && closed;
}

bool CTextFileManager::WriteWhole(const std::string& path, const std::string& text) {
    // Through a temporary file: a write that fails halfway (a full disk) keeps the old file.
    bool lastWasCR = false;
    const std::string bytes = ConvertLineEnds(text, lastWasCR);
    // Tested after conversion, which can lengthen the text. Without this, the cast below would
    // wrap: 4294967301 bytes would be written as 5.
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) return false;
    return filesystem::WriteWholeFileSafely(path, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

int32_t CTextFileManager::OpenForWrite(const std::string& path) {
    // The number first: a writer made without one would put an empty file in place as it goes.
    const int32_t handle = m_ids.Allocate();
    if (handle < 0) return -1;
    auto writer = std::make_unique<CTextFileWriter>();
    if (!writer->Create(path)) {
        m_ids.Free(handle);
        return -1;
    }
    m_writers[handle] = std::move(writer);
    return handle;
}

int32_t CTextFileManager::OpenForRead(const std::string& path) {
    auto reader = std::make_unique<CTextFileReader>();
    // Opening comes before the number here, the reverse of OpenForWrite: a reader dropped for want
    // of a handle leaves no file behind.
    if (!reader->Open(path)) return -1;
    const int32_t handle = m_ids.Allocate();
    if (handle < 0) return -1;
    m_readers[handle] = std::move(reader);
    return handle;
}

bool CTextFileManager::Write(int32_t handle, const std::string& text) {
    auto w = m_writers.find(handle);
    return w != m_writers.end() && w->second->Write(text);
}

bool CTextFileManager::ReadWhole(const std::string& path, std::string& text) {
    CTextFileReader reader;
    std::string read;
    if (!reader.Open(path) || !reader.ReadAll(read)) return false;
    reader.Close();
    text = std::move(read);
    return true;
}

// The manager keeps ownership: the pointer dies when the handle is closed or the manager is
// released.
CTextFileReader* CTextFileManager::GetReader(int32_t handle) {
    auto r = m_readers.find(handle);
    return r != m_readers.end() ? r->second.get() : nullptr;
}

bool CreateTextFileManager() {
    g_manager.reset();
    g_manager = std::make_unique<CTextFileManager>();
    return true;
}

void ReleaseTextFileManager() { g_manager.reset(); }

CTextFileManager* GetTextFileManager() { return g_manager.get(); }

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

using vormelvm::ArgAt;

bool Store(IString* out, const std::string& text) {
    if (!out) return false;
    out->SetString(text.c_str());
    return true;
}

}  // namespace

CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    if (function > kIsEndOfTextFile) {
        result->InitInvalid();
        return result;
    }
    CTextFileManager* m = g_manager.get();
    const CHLLArg& a0 = ArgAt(args, 0);
    const CHLLArg& a1 = ArgAt(args, 1);
    switch (function) {
    case kOpenTextFileForWrite: result->InitInt(m ? m->OpenForWrite(a0.ToString()) : -1); return result;
    case kOpenTextFileForRead: result->InitInt(m ? m->OpenForRead(a0.ToString()) : -1); return result;
    default: break;
    }
    bool ok = false;
    if (m) {
        switch (function) {
        case kCloseTextFile: ok = m->Close(a0.ToInt()); break;
        case kWriteWholeTextFile: ok = m->WriteWhole(a0.ToString(), a1.ToString()); break;
        case kWriteTextToFile: ok = m->Write(a0.ToInt(), a1.ToString()); break;
        // The added CR LF passes ConvertLineEnds unchanged. It also makes an empty text non-empty,
        // so Write puts out a blank line instead of returning early.
        case kWriteTextLine: ok = m->Write(a0.ToInt(), a1.ToString() + "\r\n"); break;
        case kReadWholeTextFile: {
            IString* out = a1.GetRefString();
            std::string text;
            ok = out && m->ReadWhole(a0.ToString(), text) && Store(out, text);
            break;
        }
        case kReadAllText:
        case kReadTextLine: {
            CTextFileReader* reader = m->GetReader(a0.ToInt());
            IString* out = a1.GetRefString();
            std::string text;
            // The reader and the output string are tested before reading, so a call lacking either
            // uses up no line.
            ok = reader && out && (function == kReadAllText ? reader->ReadAll(text) : reader->ReadLine(text)) &&
                 Store(out, text);
            break;
        }
        case kIsEndOfTextFile: {
            CTextFileReader* reader = m->GetReader(a0.ToInt());
            ok = reader && reader->IsEnd();
            break;
        }
        default: break;
        }
    }
    result->InitBool(ok);
    return result;
}

bool RegisterTextFileLibrary() { return hllbinder::RegisterBuiltinLibrary<kTextFileLibrary, &Dispatch>(); }

}  // namespace textfile

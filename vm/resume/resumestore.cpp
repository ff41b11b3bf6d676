/*
 * Holds named byte images and decides by the name alone where each one lives. A name with the
 * memory prefix goes to the map m_images, any other name to the save-data service, so the
 * `container` flag matters only for files. Store takes a stream's bytes up to its cursor and Fetch
 * fills a stream from the same place; CopyImage chains the two. Container access needs the codecs
 * that CSaveFileContainer::Init creates, while plain reads and writes need only the service.
 */
#include "vm/resume/resumestore.h"

#include "vm/pages/imagestream.h"
#include "vm/resume/savefilecontainer.h"

namespace vormelvm {

namespace {

bool Load(CImageStream& stream, const std::vector<uint8_t>& bytes) {
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return false;
    // An empty vector counts as loaded whatever SetBytes answers for zero bytes.
    return stream.SetBytes(bytes.data(), static_cast<int32_t>(bytes.size())) || bytes.empty();
}

}  // namespace

// substr clamps at the end of the name, so a shorter name such as "<mem" compares unequal instead
// of throwing.
bool CResumeStore::IsMemoryName(std::string_view name) { return name.substr(0, kMemoryPrefix.size()) == kMemoryPrefix; }

bool CResumeStore::Store(const std::string& name, const CImageStream& stream, bool container) {
    const int32_t n = stream.GetCursor();
    const uint8_t* data = stream.GetData();
    if (IsMemoryName(name)) {
        // The lookup creates a missing entry, so storing zero bytes still leaves an empty entry
        // that Exists and Fetch find.
        std::vector<uint8_t>& entry = m_images[name];
        if (n > 0 && data)
            entry.assign(data, data + n);
        else
            entry.clear();
        return true;
    }
    if (container) return m_container.Save(name, data, n > 0 ? static_cast<uint32_t>(n) : 0);
    std::vector<uint8_t> bytes;
    if (n > 0 && data) bytes.assign(data, data + n);
    return WritePlainFile(name, bytes);
}

bool CResumeStore::Fetch(const std::string& name, CImageStream& stream, bool container) {
    EFetchFailure failure = EFetchFailure::kNone;
    return Fetch(name, stream, container, failure);
}

bool CResumeStore::Fetch(const std::string& name, CImageStream& stream, bool container, EFetchFailure& failure) {
    failure = EFetchFailure::kNone;
    if (IsMemoryName(name)) {
        auto it = m_images.find(name);
        if (it == m_images.end()) {
            failure = EFetchFailure::kMissing;
            return false;
        }
        return Load(stream, it->second);
    }
    // Read as it lies, then unpacked: a file that is there but no whole container is told apart
    // from one that is not there.
    std::vector<uint8_t> file;
    if (!ReadPlainFile(name, file)) {
        // The plain read fails alike for an absent file and for one that is too large or
        // unreadable; only Exists tells them apart.
        failure = Exists(name) ? EFetchFailure::kUnreadable : EFetchFailure::kMissing;
        return false;
    }
    if (!container) return Load(stream, file);
    std::vector<uint8_t> bytes;
    // Unpack accepts a container of zero bytes, but here it counts as damaged; an empty memory
    // entry, by contrast, loads.
    if (!m_container.Unpack(file.data(), file.size(), bytes) || bytes.empty()) {
        failure = EFetchFailure::kDamaged;
        return false;
    }
    // clear keeps the capacity, so shrink_to_fit asks for the packed bytes to be given back before
    // the stream is filled.
    file.clear();
    file.shrink_to_fit();
    if (!Load(stream, bytes)) {
        failure = EFetchFailure::kUnreadable;
        return false;
    }
    return true;
}

bool CResumeStore::Exists(const std::string& name) {
    if (IsMemoryName(name)) return m_images.find(name) != m_images.end();
    ISaveData* saveData = m_container.GetSaveData();
    return saveData && saveData->Exists(name);
}

bool CResumeStore::Delete(const std::string& name) {
    if (IsMemoryName(name)) {
        m_images.erase(name);
        return true;
    }
    ISaveData* saveData = m_container.GetSaveData();
    return saveData && saveData->Delete(name);
}

bool CResumeStore::CopyImage(const std::string& destination, const std::string& source) {
    const bool sourceIsFile = !IsMemoryName(source);
    const bool destinationIsFile = !IsMemoryName(destination);
    CImageStream stream;
    // Between two files neither side uses the codec, so the bytes are copied even if they are no
    // container.
    if (sourceIsFile && destinationIsFile) {
        if (!Fetch(source, stream, false)) return false;
    } else if (!Fetch(source, stream, sourceIsFile)) {
        return false;
    }
    // Store writes the bytes up to the cursor.
    CImageStream out;
    if (!out.WriteBytes(stream.GetData(), stream.GetSize())) return false;
    // The flag is also true from memory to memory, where Store ignores it.
    return Store(destination, out, !(sourceIsFile && destinationIsFile));
}

bool CResumeStore::WritePlainFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    ISaveData* saveData = m_container.GetSaveData();
    return saveData && saveData->Save(name, bytes);
}

bool CResumeStore::ReadPlainFile(const std::string& name, std::vector<uint8_t>& bytes) {
    // Every image file is a container: a file larger than one can be is no image, and is not read.
    ISaveData* saveData = m_container.GetSaveData();
    return saveData && saveData->LoadAtMost(name, bytes, CSaveFileContainer::kMaxFileBytes);
}

}  // namespace vormelvm

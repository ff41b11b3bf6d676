// Where resume images are kept: names that begin with "<memory>" live in the machine's memory
// (and go with it), every other name is a file in the save folder, normally in the "GD"
// container. All files go through the machine's save-data service.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vormelvm {

class CImageStream;
class CSaveFileContainer;

class CResumeStore {
public:
    static constexpr std::string_view kMemoryPrefix = "<memory>";

    explicit CResumeStore(CSaveFileContainer& container) : m_container(container) {}
    CResumeStore(const CResumeStore&) = delete;
    CResumeStore& operator=(const CResumeStore&) = delete;

    // The name begins with the whole prefix.
    static bool IsMemoryName(std::string_view name);

    // The stream's bytes up to its cursor: into the memory entry (made when missing), or into the
    // file, in the container when `container` is set, as they are otherwise.
    bool Store(const std::string& name, const CImageStream& stream, bool container);
    // Why a fetch found no image.
    enum class EFetchFailure {
        kNone,
        kMissing,     // no memory entry or file of that name
        kUnreadable,  // the file could not be read, or is larger than any container can be
        kDamaged,     // the file is no whole container (cut short, another format) or holds no byte
    };
    // The entry's or file's bytes into the stream, cursor 0. False for a missing memory entry, an
    // unreadable file, or (with `container`) a container that holds no byte.
    bool Fetch(const std::string& name, CImageStream& stream, bool container);
    bool Fetch(const std::string& name, CImageStream& stream, bool container, EFetchFailure& failure);
    bool Exists(const std::string& name);
    // True when the image is gone afterwards (also when there was none); false when a file could
    // not be deleted.
    bool Delete(const std::string& name);
    // File to file copies the file as it lies; every other copy goes through the container on
    // the file side.
    bool CopyImage(const std::string& destination, const std::string& source);

    bool WritePlainFile(const std::string& name, const std::vector<uint8_t>& bytes);
    // False also for a file larger than the largest container (CSaveFileContainer::kMaxFileBytes).
    bool ReadPlainFile(const std::string& name, std::vector<uint8_t>& bytes);

    // Inspection for tests and debug views.
    size_t GetMemoryImageCount() const { return m_images.size(); }

private:
    CSaveFileContainer& m_container;
    std::map<std::string, std::vector<uint8_t>, std::less<>> m_images;
};

}  // namespace vormelvm

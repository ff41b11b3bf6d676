// What the movie sprite needs of a movie player, and the hook through which the movie player
// (which lies above the parts engine) supplies one. Until a player factory is installed, no
// movie can be opened: the movie sprite reports it and stays empty.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cg/graph/surface.h"

namespace partsengine {

class IMoviePlayer {
public:
    virtual ~IMoviePlayer() = default;
    // Opens the movie file; a movie with sound puts it into the sound engine as channel handle
    // soundId in the sound group. False when the file or its sound cannot be opened.
    virtual bool Open(const std::string& fileName, int32_t soundId, int32_t soundGroup) = 0;
    // Starts playback from the time in milliseconds.
    virtual bool Play(int32_t milliseconds) = 0;
    virtual bool Seek(int32_t milliseconds) = 0;
    // Stops playback at the time and shows the picture there.
    virtual bool Stop(int32_t milliseconds) = 0;
    // The playback time in milliseconds.
    virtual int32_t GetTime() = 0;
    virtual bool IsEnd() = 0;
    // Copies the picture due now into the surface (at least the movie's size); false when no
    // picture is available.
    virtual bool CopyFrameTo(ISurface* surface) = 0;
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    // The movie's length in milliseconds.
    virtual int32_t GetLength() = 0;
};

// Makes a new, unopened player; null when none can be made.
using MoviePlayerFactory = std::unique_ptr<IMoviePlayer> (*)();

// Installed by the movie player at start-up; null removes it.
void SetMoviePlayerFactory(MoviePlayerFactory factory);
MoviePlayerFactory GetMoviePlayerFactory();

}  // namespace partsengine

// The movie player as the program installs it (partsengine::SetMoviePlayerFactory).
#pragma once

#include <memory>

#include "partsengine/sprites/movieplayer.h"

namespace ovek {

// A new, unopened movie player.
std::unique_ptr<partsengine::IMoviePlayer> CreateMoviePlayer();

}  // namespace ovek

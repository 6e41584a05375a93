#pragma once
// music.txt as a show stores it: the player takes its whole content as the music file's name,
// so lf-pack build stores, and lf-preview serves, the name alone.
#include <string>
#include <string_view>

// The name without the spaces, tabs and line ends around it.
std::string trimmedMusicName(std::string_view content);

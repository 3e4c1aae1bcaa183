#pragma once

namespace velmaro::window {

// The version label of the running program: version number in its first seven characters,
// " del ", release date. The update check compares those seven characters with the server's.
inline constexpr char ProgramVersion[] = "1.00.31 del 29/06/2013";

} // namespace velmaro::window

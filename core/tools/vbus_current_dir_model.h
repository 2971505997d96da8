#pragma once
// CVbusCurrentDirModel: what the VBUS current direction dialog edits — which flow of VBUS current counts as
// positive, and the dialog's do-not-ask-again flag. Filled from the settings, written back only on "OK".
//
// Threads: UI thread only; plain data.
#include <cstdint>

namespace qv {
struct AppSettings;
}

class CVbusCurrentDirModel {
 public:
  enum : int32_t { kPlugToReceptacle = 0, kReceptacleToPlug = 1 };

  int32_t direction = kPlugToReceptacle;
  bool doNotAskAgain = false;

  void LoadFrom(const qv::AppSettings& settings);
  // Stores both values; true when the direction changed, so every shown current has to be redrawn.
  bool StoreTo(qv::AppSettings& settings) const;
  // The radio and picture-button text of a direction.
  static const char* DirectionText(int32_t direction);
};

/*
 * Maps the settings' reverse flag to one of the two directions and back, and names a direction for
 * display.
 */
#include "core/tools/vbus_current_dir_model.h"

#include "core/settings/app_settings.h"

void CVbusCurrentDirModel::LoadFrom(const qv::AppSettings& settings) {
  direction = settings.vbusCurrDirReverse ? kReceptacleToPlug : kPlugToReceptacle;
  doNotAskAgain = settings.vbusCurrDirCfgDoNotAskAgain;
}

bool CVbusCurrentDirModel::StoreTo(qv::AppSettings& settings) const {
  const bool reverse = direction == kReceptacleToPlug;
  // Compared before the assignment below, so storing an unchanged direction returns false.
  const bool changed = settings.vbusCurrDirReverse != reverse;
  settings.vbusCurrDirReverse = reverse;
  settings.vbusCurrDirCfgDoNotAskAgain = doNotAskAgain;
  return changed;
}

const char* CVbusCurrentDirModel::DirectionText(int32_t direction) {
  return direction == kReceptacleToPlug ? "Receptacle to Plug" : "Plug to Receptacle";
}

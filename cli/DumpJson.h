#pragma once

#include <vector>

#include "layers/RegisterClient.h"
#include "devicedata/DeviceData.h"

// Prints a dump as one JSON object: {"station":1,"codes":[{"code","name","register","raw","display"} or
// {"code","name","register","error"} with "reason" for an unreliable or wrong answer]}. Returns the
// dump's exit code.
int PrintDumpJson(const DeviceData& data, int station, const std::vector<const ParameterRecord*>& codes,
                  const std::vector<RegisterClient::Result>& results);

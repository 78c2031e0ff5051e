// The host functions the host registered, and the script's calls of them with the
// ownership check of the argument block.
#pragma once
#include <cstdint>
#include <string>

#include "host/engine/oxm_api.h"
#include "standin/oxm/variables.h"

void registerHostFunction(HostFunction function, int32_t id);
void clearHostFunctions();

enum class CallResult { None, Value, Unregistered };

// Calls host function id with the argument (hasArgument false: a null block), traces the
// call with suffix at the end of its line and gives the result; kept tells whether the host
// function left the argument block valid. The engine makes the argument block and releases
// the result.
CallResult callHostFunction(int32_t id, bool hasArgument, const Value &argument, Value &result,
                            const std::string &suffix, bool &kept);

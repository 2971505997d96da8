/*
 * Declares the nine scenario builders; each takes the seed the scenario's script draws from and
 * returns a new scenario owned by the caller, and the name table in sim_scenario.cpp is what maps
 * a name to one.
 */
#pragma once
// The scenarios behind MakeScenario (sim_scenario.h), for the factory only.
#include <memory>

#include "core/sim/sim_scenario.h"

namespace qv::sim {

std::unique_ptr<CSimScenario> MakeNegotiateScenario(uint64_t seed);
std::unique_ptr<CSimScenario> MakeLongScenario(uint64_t seed);
std::unique_ptr<CSimScenario> MakeStressScenario(uint64_t seed);
std::unique_ptr<CSimScenario> MakeLiveScenario(uint64_t seed);
std::unique_ptr<CSimScenario> MakePlugScenario(uint64_t seed);
std::unique_ptr<CSimScenario> MakeSwapScenario(uint64_t seed);
std::unique_ptr<CSimScenario> MakeFaultsScenario(uint64_t seed);
std::unique_ptr<CSimScenario> MakeExtendedScenario(uint64_t seed);
std::unique_ptr<CSimScenario> MakePowersScenario(uint64_t seed);

}  // namespace qv::sim

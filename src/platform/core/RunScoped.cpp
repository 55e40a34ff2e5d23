/*
 * Holds the process-wide count that RunScoped values compare against to reset.
 */
#include "platform/core/RunScoped.h"

#include "platform/core/EngineInternal.h"

namespace {
uint64_t g_runId = 0;
}

uint64_t CurrentRunId() { return g_runId; }

void detail::BeginNewRun() { ++g_runId; }

#pragma once
// A level report split over processes or machines: `--shard K/N` plays every N-th play of
// the plan (starting at the K-th, so each shard gets early and late levels alike) and writes
// them to a shard file; `--merge` reads the N files back into the one run's plays, in the
// plan's order, so that the table, CSV and chart come out as from a single run.

#include <cstddef>
#include <string>
#include <vector>

#include "LevelReport.h"

struct ShardSpec {
  int k = 0;  // 1-based
  int n = 0;  // 0: not sharded
};

// "K/N" with 1 <= K <= N; false for anything else.
bool ParseShard(const std::string& text, ShardSpec& out);

// The plays of shard `s` of `plan`, with each one's place in the plan.
std::vector<LevelPlay> TakeShard(const std::vector<LevelPlay>& plan, ShardSpec s, std::vector<size_t>& places);

// Writes the shard's played plays; `planSize` and `plan` (a one-line description of the
// plan: profiles, levels, seeds) let the merge check that all shards come from one plan.
bool WriteShard(const std::vector<LevelPlay>& plays, const std::vector<size_t>& places, size_t planSize,
                const std::string& plan, ShardSpec s, const std::string& path);

// Reads shard files into the plan's plays; false with one line naming the file and line
// (a shard missing or given twice, shards of different plans, a broken line).
bool ReadShards(const std::vector<std::string>& paths, std::vector<LevelPlay>& plays, std::string& plan,
                std::string& error);

#include <cstdio>

#include "platform/core/Engine.h"

int main(int argc, char** argv) {
  Engine engine;
  engine.Frames(3);
  std::printf("engine ran %lld frames\n", Time::FrameCount());
  return 0;
}

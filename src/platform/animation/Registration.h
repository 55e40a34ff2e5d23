#pragma once
// Registers the component types of platform/animation/ with the registry (file order, so the
// registry is filled the same way in every program). Safe to call more than once.

void RegisterAnimationComponents();

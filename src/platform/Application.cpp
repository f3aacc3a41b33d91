/*
 * Each static call is forwarded to whichever engine is current at that moment, so one must exist
 * before any of these is used.
 */
#include "platform/Application.h"

#include "platform/Engine.h"

namespace vex {

void Application::Quit() { Engine::Current()->RequestQuit(); }
bool Application::isPaused() { return Engine::Current()->paused(); }
void Application::OpenURL(std::string_view url) { Engine::Current()->urls().Open(url); }
void Application::SetTargetFrameRate(int fps) { Engine::Current()->clock().SetTargetFrameRate(fps); }
int Application::targetFrameRate() { return Engine::Current()->clock().targetFrameRate(); }

}  // namespace vex

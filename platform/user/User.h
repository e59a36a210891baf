#pragma once
// The window manager of the layer: windows and messages without drawing, window stations and desktops, the
// user's name, and the facts about screen, keyboard and session that callers ask for.
#include "platform/base/WinError.h"
#include "platform/user/Message.h"
#include "platform/user/Station.h"
#include "platform/user/SystemInfo.h"
#include "platform/user/Timer.h"
#include "platform/user/UserName.h"
#include "platform/user/UserTypes.h"
#include "platform/user/Window.h"

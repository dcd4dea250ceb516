// Every action of the engine in one include: the bases (action.h), the interval actions, the
// instant actions, sequences and repeats, easing wrappers and frame animations.
#pragma once

#include "engine/action.h"
#include "engine/actions_composite.h"
#include "engine/actions_ease.h"
#include "engine/actions_instant.h"
#include "engine/actions_interval.h"
#include "engine/animation.h"

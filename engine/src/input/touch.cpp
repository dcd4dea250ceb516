/*
 * Allocates a touch and hands it out already owned by a Ptr.
 */
#include "engine/touch.h"

namespace engine {

Ptr<Touch> Touch::create(int id, Vec2 locationInView)
{
    return Ptr<Touch>(new Touch(id, locationInView));
}

} // namespace engine

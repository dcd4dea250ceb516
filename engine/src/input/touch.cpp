#include "engine/touch.h"

#include "engine/director.h"

namespace engine {

Ptr<Touch> Touch::create(int id, Vec2 locationInView)
{
    return Ptr<Touch>(new Touch(id, locationInView));
}

Vec2 Touch::getLocation() const
{
    Director* d = Director::getInstance();
    return d ? d->convertToGL(m_location) : m_location;
}

Vec2 Touch::getPreviousLocation() const
{
    Director* d = Director::getInstance();
    return d ? d->convertToGL(m_previous) : m_previous;
}

} // namespace engine

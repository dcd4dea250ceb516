// Touches: one finger on the surface, as the running scene's layers see it.
//
// The director's input queue keeps one `Touch` per finger from its down to its up. A touch carries
// its location and its previous location in surface pixels (origin top left, y down) as the host
// reported them; `getLocation` gives the same in design units, through the surface's fit at the
// touch's last delivery (`Director::convertToGL`). Handlers look at touches through plain pointers
// and must not keep them past the handler.
#pragma once

#include "engine/geometry.h"
#include "engine/ref.h"
#include "engine/surface_fit.h"

namespace engine {

class Touch : public Ref {
public:
    static Ptr<Touch> create(int id, Vec2 locationInView);

    // The host's identifier of the finger.
    int getID() const { return m_id; }
    // Surface pixels, top left origin, y down.
    Vec2 getLocationInView() const { return m_location; }
    Vec2 getPreviousLocationInView() const { return m_previous; }
    Vec2 getStartLocationInView() const { return m_start; }
    // Design units (768 x 1024, bottom left origin, y up).
    Vec2 getLocation() const { return m_fit.toDesign(m_location); }
    Vec2 getPreviousLocation() const { return m_fit.toDesign(m_previous); }

    // The finger moved: the current location becomes the previous one.
    void moveTo(Vec2 locationInView)
    {
        m_previous = m_location;
        m_location = locationInView;
    }

private:
    friend class InputQueue;
    Touch(int id, Vec2 location)
        : m_id(id), m_location(location), m_previous(location), m_start(location)
    {
    }
    int m_id;
    Vec2 m_location, m_previous, m_start;
    SurfaceFit m_fit;
};

} // namespace engine

#pragma once
// The two operations shared by every record that a description file stores as a PropertySet
// (controllers, materials, mapped-light, particle-system and scene parameters), in this order.
// Records are held by value inside their users, so the interface has no virtual destructor.
#include <string>
#include <string_view>

class PropertyRecord {
public:
    // The record as PropertySet text, with its "Type".
    virtual std::string writeProps() const = 0;
    // Loads the record from PropertySet text; a record of another "Type" is ignored.
    virtual void readProps(std::string_view text) = 0;

protected:
    PropertyRecord() = default;
    PropertyRecord(const PropertyRecord&) = default;
    PropertyRecord& operator=(const PropertyRecord&) = default;
    ~PropertyRecord() = default;
};

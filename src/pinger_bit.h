// One digital input of a pinger: its current value, the value that counts as normal,
// a disabled flag and the texts naming the input and its two states.
#ifndef KORVELIN_PINGER_BIT_H
#define KORVELIN_PINGER_BIT_H

#include <string>

class PINGER_BIT {
public:
    // A new input: value false, not disabled, empty name, state texts "1" (normal)
    // and "0" (other).
    explicit PINGER_BIT(bool normal);
    virtual ~PINGER_BIT();

    PINGER_BIT(const PINGER_BIT&) = default;
    PINGER_BIT& operator=(const PINGER_BIT&) = default;

    virtual void SetValue(bool v);
    virtual bool GetValue() const;
    virtual std::string GetName() const;
    virtual void SetName(std::string newName);
    virtual bool GetDisabled() const;
    virtual void SetDisabled(bool d);
    // `other` is shown while the value differs from the normal value, `normalName`
    // while it equals it.
    virtual void SetStateNames(std::string other, std::string normalName);
    // True when the value equals the normal value.
    virtual bool GetState() const;
    // The text of the current state (see SetStateNames).
    virtual std::string GetStateName() const;

private:
    bool normal;
    bool value = false;
    bool disabled = false;
    std::string name;
    std::string normalStateName = "1";
    std::string otherStateName = "0";
};

#endif  // KORVELIN_PINGER_BIT_H

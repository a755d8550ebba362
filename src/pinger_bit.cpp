/*
 * Plain accessors for one digital input. Its state is not stored: each query compares the stored
 * value with the normal value fixed at construction.
 */
#include "pinger_bit.h"

#include <utility>

PINGER_BIT::PINGER_BIT(bool normalValue) : normal(normalValue) {}

PINGER_BIT::~PINGER_BIT() = default;

void PINGER_BIT::SetValue(bool v) { value = v; }

bool PINGER_BIT::GetValue() const { return value; }

std::string PINGER_BIT::GetName() const { return name; }

void PINGER_BIT::SetName(std::string newName) { name = std::move(newName); }

bool PINGER_BIT::GetDisabled() const { return disabled; }

void PINGER_BIT::SetDisabled(bool d) { disabled = d; }

void PINGER_BIT::SetStateNames(std::string other, std::string normalName)
{
    otherStateName = std::move(other);
    normalStateName = std::move(normalName);
}

// With normal true, value true gives true; with normal false, value false gives true.
bool PINGER_BIT::GetState() const { return value == normal; }

std::string PINGER_BIT::GetStateName() const
{
    return value == normal ? normalStateName : otherStateName;
}

#pragma once
// Damped motion curves that give the sliding effects their bounce. Time t is in the curve's own unit; the
// users advance it by pi / omega / 6 per frame.

namespace Motion {

class CDamp {
public:
    CDamp(float amplitude, float decay, float omega, float phase)
        : amplitude(amplitude), decay(decay), omega(omega), phase(phase)
    {
    }
    virtual ~CDamp() = default;
    // The curve's value at time t.
    virtual float Evaluate(float t) const = 0;

    float amplitude; // A
    float decay;     // beta
    float omega;     // omega0
    float phase;     // phi
};

// A * e^(-beta t) * cos(sqrt(omega0^2 - beta^2) t + phi).
class CUnderDamp : public CDamp {
public:
    using CDamp::CDamp;
    float Evaluate(float t) const override;
};

// e^(-beta t) * (c2 t + c1); amplitude and phase are unused, omega only sets the user's time step.
class CCriticalDamp : public CDamp {
public:
    CCriticalDamp(float decay, float omega, float c1, float c2) : CDamp(0.0f, decay, omega, 0.0f), c1(c1), c2(c2) {}
    float Evaluate(float t) const override;

    float c1;
    float c2;
};

} // namespace Motion

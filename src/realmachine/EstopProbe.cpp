/*
 * Pairs the input bit of the module's E-stop pin with a reader that captures the handle by value;
 * without a module the probe stays unusable.
 */
#include "realmachine/EstopProbe.h"

#include "driver/FreshInputs.h"
#include "driver/IoModuleBase.h"
#include "realmachine/EstopStepCounter.h"

EstopProbe EstopProbe::ForModule(DoriVozevu& driver, IoModuleBase* module)
{
    EstopProbe probe;
    if (module == nullptr)
        return probe;
    probe.inputBit = module->InputBitOfPin(EstopStepCounter::EstopPin(module->CheckKind()));
    const uint32_t handle = module->m_handle;
    probe.read = [&driver, handle] { return FreshInputs::Read(driver, handle); };
    return probe;
}

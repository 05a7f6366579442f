/*
 * Lets one job at a time hold the parser and keeps requests that come meanwhile until End hands
 * them over. A Request call that returns true takes nothing yet: the caller still has to call
 * Begin.
 */
#include "mainwindow/ParserOwner.h"

#include "interpreter/TextCatalog.h"

bool ParserOwner::Begin(Job job)
{
    if (IsBusy() || job == Job::None)
        return false;
    m_job = job;
    return true;
}

ParserOwner::FollowUp ParserOwner::End()
{
    FollowUp next;
    m_job = Job::None;
    next.load = std::move(m_pendingLoad);
    // A moved-from optional still counts as set, so without this the same load would be handed
    // over again at the next End.
    m_pendingLoad.reset();
    // A load rebuilds the preview anyway.
    next.rebuild = m_pendingRebuild && !next.load;
    m_pendingRebuild = false;
    return next;
}

bool ParserOwner::RequestLoad(const std::string& path)
{
    if (!IsBusy())
        return true;
    if (!RefusesLoad())
        m_pendingLoad = path;
    return false;
}

bool ParserOwner::RequestRebuild()
{
    if (!IsBusy())
        return true;
    m_pendingRebuild = true;
    return false;
}

std::string ParserOwner::RefusalText(Job job)
{
    switch (job) {
    case Job::Load:
        return TextCatalog::Translate("The program is still loading; please wait until it is done.");
    case Job::Rebuild:
        return TextCatalog::Translate("The tool path is still being built; please wait until it is done.");
    case Job::FastForward:
        return TextCatalog::Translate("The run from the chosen line is still being prepared; please wait.");
    case Job::None:
        break;
    }
    return {};
}

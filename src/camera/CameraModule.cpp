/*
 * Builds the device backend first, because the manager is constructed on it.
 */
#include "camera/CameraModule.h"

CameraModule::CameraModule(V4l2Io& io, Clock& clock, ParaFile& settings)
    : m_backend(io), m_cams(m_backend, clock, settings)
{}

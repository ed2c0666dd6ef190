// The QOS packet descriptions: host structures and macros of the qos_cs and
// qos_ss metalibs, generated from cqos/desc/*.qd at build time.
#pragma once

#include "cqos/qos_cs_desc.h"
#include "cqos/qos_ss_desc.h"
#include "lib_src/pellax/pellax.h"

// Sizes other components rely on (the report record, receive buffers).
static_assert(sizeof(QOSCSPkg) == 20156, "QOSCSPkg host size");
static_assert(sizeof(QOSRep) == 20140, "QOSRep host size");
static_assert(sizeof(QOSCSQosRep) == 2508, "QOSCSQosRep host size");
static_assert(sizeof(QOSGetRes) == 3632, "QOSGetRes host size");

inline const PellaxLib* qos_cs_lib() { return pellax_lib(g_qos_cs_metalib); }
inline const PellaxLib* qos_ss_lib() { return pellax_lib(g_qos_ss_metalib); }

// QOSCSPkgHead.ProtoVer the client writes.
constexpr int32_t QOS_CS_PROTO_VERSION = 11;

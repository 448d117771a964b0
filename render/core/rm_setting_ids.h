// The function IDs of the settings that the render core reads while it sets
// up a PDEV and writes a job (RmDdmGetValue and the readers on top of it),
// ascending.  A driver's description answers each of them, through a feature
// it maps ("*DdmMap:") or a fixed adapter, so that no job falls back to the
// built-in defaults unnoticed.  The call-trace dump and the hidden-watermark
// block read further IDs that a list of their own gives.
#pragma once

#include "platform/wintypes.h"

inline constexpr WORD kRmSettingIdsRead[] = {
    // The public DEVMODE fields.
    6, 7, 11, 12, 13, 15, 16, 17, 18, 20, 21,
    // Model, paper, layout, colour and image settings.
    259, 262, 264, 265, 266, 267, 268, 269, 270, 273, 274, 275, 276, 277, 278, 279, 280, 281, 282, 283, 284, 285, 286,
    287, 288, 291, 292, 294, 295, 296, 297, 299, 321, 322, 323, 324, 326, 330, 332, 333, 336, 338, 339, 340, 344, 348,
    350, 351, 352, 353, 354, 355, 356, 379, 382, 383, 384, 385, 386, 387, 404, 405, 406, 407, 408, 409, 437, 438, 441,
    445, 446, 454, 455, 457, 459, 460, 461, 464, 465, 467, 473, 480, 481, 482,
    // Switches.
    1281, 1283, 1285, 1286, 1287, 1288, 1289, 1291, 1292, 1293, 1294, 1296, 1297, 1298, 1299, 1300, 1301, 1302, 1303,
    1304, 1305, 1312, 1313, 1314, 1320, 1326, 1327, 1328, 1330, 1332, 1333, 1334, 1335, 1336, 1337, 1339, 1340, 1343,
    1358, 1363,
    // Fax cover, form folder, text page, colour profiles, interposer trays and texts.
    1804, 1805, 1806, 1807, 1808, 1809, 1820, 1821, 1822, 1823, 1829, 1830, 1832, 1833, 1834, 1835, 1836, 1837, 1838,
    1839, 1840, 1841, 1842, 1843, 1844, 1845, 1846, 1847, 1848, 1849, 1850, 1851, 1852, 1853, 1857,
    // Device, creep, accounting and job settings.
    4103, 4364, 4370, 4371, 5121, 5127, 5149, 5150, 5163, 5164, 5165, 5174, 5178, 5202, 8205, 8206, 29253};

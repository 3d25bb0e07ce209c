# Feeds cmake/LayerCheck.cmake one file at a time in a scratch tree and expects each include
# against the layers to be refused, naming the file, and each allowed one to pass.
# Called with -DCHECK=<LayerCheck.cmake> -DSCRATCH=<folder>.
cmake_minimum_required(VERSION 3.25)

set(failures "")

# The scratch tree holds the probe, a few headers of the program for it to reach, and a Qt laid
# out as Debian lays it out: each module's folder under qt6/, on the include path both one by one
# and through qt6/ and the system folder above it.
function(run_check rel text out_result out_output)
  file(REMOVE_RECURSE ${SCRATCH})
  set(qt ${SCRATCH}/include/qt6)
  foreach(header QtWidgets/QWidget QtWidgets/qdialog.h QtWidgets/QLineEdit QtWidgets/QtWidgets
                 QtPrintSupport/QPrinter QtCore/QString QtCore/QtCore)
    file(WRITE ${qt}/${header} "")
  endforeach()
  foreach(header invoicing/ui/Teladasok.h invoicing/InvoiceClosing.h reporting/ui/Tnav_export.h
                 reporting/NavSend.h core/ui/Commands.h core/db/Database.h tests/invoicing/ui/ItemFixture.h)
    file(WRITE ${SCRATCH}/tree/${header} "")
  endforeach()
  file(WRITE ${SCRATCH}/tree/${rel} "${text}\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SCRATCH}/tree
            "-DWIDGET_HEADER_DIRS=${qt}/QtWidgets|${qt}/QtPrintSupport"
            "-DINCLUDE_DIRS=${qt}|${qt}/QtCore|${qt}/QtWidgets|${qt}/QtPrintSupport|${SCRATCH}/include"
            -DSTAMP=${SCRATCH}/stamp -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

function(refused rel text)
  run_check(${rel} "${text}" result output)
  string(FIND "${output}" "${rel}" at)
  if(result EQUAL 0 OR at EQUAL -1)
    set(failures "${failures}passed, should be refused: ${rel}: ${text}\n${output}\n" PARENT_SCOPE)
  endif()
endfunction()

function(allowed rel text)
  run_check(${rel} "${text}" result output)
  if(NOT result EQUAL 0)
    set(failures "${failures}refused, should pass: ${rel}: ${text}\n${output}\n" PARENT_SCOPE)
  endif()
endfunction()

# Includes against the layers.
refused(core/db/Probe.cpp [[#include "app/Startup.h"]])
refused(core/ui/Probe.cpp [[#include "invoicing/Invoice.h"]])
refused(core/db/Probe.cpp [[#include "reporting/NavSend.h"]])
refused(invoicing/Probe.cpp [[#include "invoicing/ui/Teladasok.h"]])
refused(reporting/Probe.cpp [[#include "ui_Tfomenu.h"]])
refused(reporting/Probe.cpp [[#include <QWidget>]])
refused(core/db/Probe.h [[#include <qdialog.h>]])
refused(core/db/Probe.h [[  #  include <QtWidgets/QLineEdit>]])
refused(invoicing/Probe.cpp [[#include <QtPrintSupport/QPrinter>]])
refused(invoicing/Probe.cpp [[#include "reporting/NavSend.h"]])
refused(invoicing/ui/Probe.cpp [[#include "reporting/NavSend.h"]])
refused(invoicing/ui/Probe.cpp [[#include "reporting/ui/Tnav_export.h"]])
refused(reporting/ui/Probe.cpp [[#include "invoicing/ui/Teladasok.h"]])
refused(core/db/Probe.cpp [[#include "core/models/DatasetModel.h"]])
refused(core/base/Probe.cpp [[#include "core/db/Database.h"]])
refused(core/db/Probe.cpp [[#include "../models/DatasetModel.h"]])
refused(invoicing/Probe.cpp [[#include "../reporting/NavSend.h"]])
refused(invoicing/ui/Probe.cpp [[#include <../ui/Teladasok.h>]])
# The compiler looks in the including file's own folder first: "ui/..." in a logic folder is its
# windows. And Qt's headers are reached by their full path, through the system folder, as well.
refused(invoicing/Probe.cpp [[#include "ui/Teladasok.h"]])
refused(reporting/Probe.cpp [[#include "ui/Tnav_export.h"]])
refused(core/Probe.cpp [[#include "ui/Commands.h"]])
refused(tests/invoicing/probe_test.cpp [[#include "ui/ItemFixture.h"]])
refused(core/db/Probe.cpp [[#include <qt6/QtWidgets/QWidget>]])
refused(reporting/Probe.cpp [[#include "qt6/QtWidgets/QLineEdit"]])
refused(invoicing/Probe.h [[#include <qt6/QtPrintSupport/QPrinter>]])
refused(core/db/Probe.h [[#include <QtWidgets>]])
# Tests take the rules of the folder they mirror.
refused(tests/invoicing/probe_test.cpp [[#include "invoicing/ui/Teladasok.h"]])
refused(tests/invoicing/probe_test.cpp [[#include <QWidget>]])
refused(tests/invoicing/ui/probe_test.cpp [[#include "reporting/NavSend.h"]])
refused(tests/invoicing/ui/probe_test.cpp [[#include "../InvoiceFixture.h"]])
refused(tests/invoicing/probe_test.cpp [[#include "tests/core/ui/RegisterTestSupport.h"]])
refused(tests/core/db/probe_test.cpp [[#include "tests/invoicing/InvoiceFixture.h"]])
# A folder of core/ outside the order.
refused(core/newfolder/Probe.h [[#include "core/base/AppError.h"]])
# A caught error handed to a box by hand.
refused(core/ui/Probe.cpp [[platform::dialogs().error(e.message());]])
refused(invoicing/ui/Probe.cpp [[dialogs().warning(QStringLiteral("Nem sikerült: ") + err.message());]])
refused(app/Probe.cpp [[platform::dialogs().error(QStringLiteral("Nem készült el: %1")
                                  .arg(e.message()));]])
refused(reporting/ui/Probe.cpp [[platform::dialogs().error(platform::errorText(e, platform::DbPrefix::Always));]])

# What the layers allow.
allowed(core/models/Probe.cpp [[#include "core/db/Dataset.h"]])
allowed(core/registers/Probe.cpp [[#include "core/models/DatasetModel.h"]])
allowed(core/ui/Probe.cpp [[#include <QWidget>]])
allowed(invoicing/Probe.cpp [[#include "core/platform/Outcome.h"]])
allowed(invoicing/ui/Probe.cpp [[#include "core/ui/Commands.h"]])
allowed(invoicing/ui/Probe.cpp [[#include "invoicing/InvoiceClosing.h"]])
allowed(invoicing/ui/Probe.cpp [[#include "Teladasok.h"]])
allowed(invoicing/Probe.cpp [[#include "InvoiceClosing.h"]])
allowed(core/db/Probe.cpp [[#include <qt6/QtCore/QString>
#include <QtCore>]])
allowed(reporting/Probe.cpp [[#include "invoicing/Invoice.h"]])
allowed(reporting/ui/Probe.cpp [[#include "reporting/NavSend.h"]])
allowed(tests/invoicing/ui/probe_test.cpp [[#include "tests/core/ui/RegisterTestSupport.h"]])
allowed(tests/reporting/probe_test.cpp [[#include "tests/invoicing/InvoiceFixture.h"]])
allowed(tests/app/probe_test.cpp [[#include "reporting/NavSend.h"]])
allowed(app/Probe.cpp [[#include "app/Tfomenu.h"
#include "invoicing/ui/Teladasok.h"
#include "reporting/ui/Tnav_export.h"]])
allowed(core/ui/Probe.cpp [[platform::showError(e, QStringLiteral("A lista nem készíthető el: %1"));
platform::dialogs().message(out.message);
platform::dialogs().question(platform::errorText(e) + QStringLiteral("Kilép mentés nélkül?"));]])

file(REMOVE_RECURSE ${SCRATCH})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()

# The Windows installer, sphere-<version>-win64.msi or -win32.msi, built from
# the files of the Windows zip with wixl and msibuild (msitools) and the WiX
# source app/windows/sphere.wxs. Two ways in:
#
#   run by CPack after the zip (CPACK_POST_BUILD_SCRIPTS of a Windows build):
#     the files are those CPack staged for the zip, the installer goes beside
#     the zip, with the zip's name and .msi;
#   cmake -DSPHERE_MSI_FILES=DIR -DSPHERE_MSI_VERSION=X.Y.Z
#         -DSPHERE_MSI_ARCH=win64|win32 -DSPHERE_MSI_OUTPUT=FILE
#         -DSPHERE_MSI_SOURCE_DIR=SOURCES -P cmake/WindowsInstaller.cmake
#     the same from any folder laid out as the zip (bin/sphere.exe, README.md,
#     LICENSE, THIRD-PARTY-NOTICES.txt) and any version: the installer tests
#     build an older and a newer version this way.
#
# What wixl does not do is done on its database with msibuild:
#   - wixl knows no Environment element: the table is made with SQL, one row
#     that appends the install folder to the system PATH on installation and
#     takes that part out again on removal ("=-*PATH", "[~];[INSTALLDIR]"),
#     and WriteEnvironmentStrings and RemoveEnvironmentStrings are put in the
#     execute sequence at their usual places;
#   - wixl makes every shortcut an advertised one (its target a feature); the
#     Start-menu shortcut's target is set to the program itself;
#   - wixl stamps the package with a random package code and the time of the
#     build: the package code is set with msibuild -s to a name-based UUID of
#     the architecture, the version and the SHA-256 of every file packaged,
#     and wixl runs under faketime at SOURCE_DATE_EPOCH, in UTC, on copies of
#     the files whose times are that epoch (the cabinet keeps each file's time
#     in local time), so that the same files give the same bytes.
#
# The upgrade codes below are fixed for good: one for each architecture's
# program, the same for every version, so that a newer version replaces an
# older one of the same architecture. The product code changes with every
# version; the component GUIDs stay the same for each architecture.

cmake_minimum_required(VERSION 3.20)

if(DEFINED CPACK_PACKAGE_FILES)
  # Run by CPack: the zip's staged files, its name, the version and the tools
  # that the configure step found (cmake/Packaging.cmake).
  set(_sphere_zip "")
  foreach(_sphere_package ${CPACK_PACKAGE_FILES})
    if(_sphere_package MATCHES "\\.zip$")
      set(_sphere_zip ${_sphere_package})
    endif()
  endforeach()
  if(NOT _sphere_zip)
    return()
  endif()
  set(SPHERE_MSI_FILES ${CPACK_TEMPORARY_DIRECTORY})
  set(SPHERE_MSI_VERSION ${CPACK_PACKAGE_VERSION})
  set(SPHERE_MSI_ARCH ${CPACK_SYSTEM_NAME})
  # CPack moves the zip from its own folder to the build's afterwards.
  set(SPHERE_MSI_OUTPUT ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)
  set(SPHERE_MSI_SOURCE_DIR ${CPACK_SPHERE_SOURCE_DIR})
  set(SPHERE_WIXL ${CPACK_SPHERE_WIXL})
  set(SPHERE_MSIBUILD ${CPACK_SPHERE_MSIBUILD})
  set(SPHERE_FAKETIME ${CPACK_SPHERE_FAKETIME})
endif()

foreach(_sphere_variable FILES VERSION ARCH OUTPUT SOURCE_DIR)
  if(NOT SPHERE_MSI_${_sphere_variable})
    message(FATAL_ERROR "WindowsInstaller.cmake: SPHERE_MSI_${_sphere_variable} is not set")
  endif()
endforeach()
foreach(_sphere_tool wixl msibuild faketime)
  string(TOUPPER ${_sphere_tool} _sphere_upper)
  if(NOT SPHERE_${_sphere_upper})
    find_program(SPHERE_${_sphere_upper} ${_sphere_tool})
  endif()
  if(NOT SPHERE_${_sphere_upper})
    message(FATAL_ERROR "${_sphere_tool} not found: no Windows installer (Debian packages wixl, "
                        "msitools and faketime; tools/install-cross.sh installs them)")
  endif()
endforeach()

set(_sphere_namespace ec2219b6-8191-41a7-9a07-7028071a53e4)
if(SPHERE_MSI_ARCH STREQUAL "win64")
  set(_sphere_upgrade_code DC55DA4C-D2FF-4368-9C06-D067D0BB6CB8)
  set(_sphere_wixl_arch x64)
  set(_sphere_template "x64;1033")
  set(_sphere_program_files ProgramFiles64Folder)
  set(_sphere_win64 yes)
  set(_sphere_product_name "sphere (64-bit)")
elseif(SPHERE_MSI_ARCH STREQUAL "win32")
  set(_sphere_upgrade_code A4084144-1024-494C-ACE6-71AF7816814B)
  set(_sphere_wixl_arch x86)
  set(_sphere_template "Intel;1033")
  set(_sphere_program_files ProgramFilesFolder)
  set(_sphere_win64 no)
  set(_sphere_product_name "sphere (32-bit)")
else()
  message(FATAL_ERROR "WindowsInstaller.cmake: no installer for '${SPHERE_MSI_ARCH}' "
                      "(win64 or win32)")
endif()
string(UUID _sphere_product_code NAMESPACE ${_sphere_namespace}
       NAME "product ${SPHERE_MSI_ARCH} ${SPHERE_MSI_VERSION}" TYPE SHA1 UPPER)
string(UUID _sphere_program_guid NAMESPACE ${_sphere_namespace}
       NAME "component Program ${SPHERE_MSI_ARCH}" TYPE SHA1 UPPER)
string(UUID _sphere_documents_guid NAMESPACE ${_sphere_namespace}
       NAME "component Documents ${SPHERE_MSI_ARCH}" TYPE SHA1 UPPER)

# The files, copied with the time of the sources' last commit.
set(_sphere_files bin/sphere.exe README.md LICENSE THIRD-PARTY-NOTICES.txt)
get_filename_component(_sphere_output ${SPHERE_MSI_OUTPUT} ABSOLUTE)
set(_sphere_work ${_sphere_output}.files)
file(REMOVE_RECURSE ${_sphere_work})
file(MAKE_DIRECTORY ${_sphere_work}/bin)
set(_sphere_package_name "package ${SPHERE_MSI_ARCH} ${SPHERE_MSI_VERSION}")
foreach(_sphere_file ${_sphere_files})
  if(NOT EXISTS ${SPHERE_MSI_FILES}/${_sphere_file})
    message(FATAL_ERROR "WindowsInstaller.cmake: ${SPHERE_MSI_FILES}/${_sphere_file} not found")
  endif()
  file(COPY_FILE ${SPHERE_MSI_FILES}/${_sphere_file} ${_sphere_work}/${_sphere_file})
  file(SHA256 ${_sphere_work}/${_sphere_file} _sphere_hash)
  string(APPEND _sphere_package_name " ${_sphere_file} ${_sphere_hash}")
endforeach()
# The icon of the list of installed programs and of the Start-menu entry,
# drawn into the folder where wixl finds it; it is packaged as the files are.
include(${CMAKE_CURRENT_LIST_DIR}/SphereIcon.cmake)
sphere_write_icon(${_sphere_work}/sphere.ico)
file(SHA256 ${_sphere_work}/sphere.ico _sphere_hash)
string(APPEND _sphere_package_name " sphere.ico ${_sphere_hash}")
string(UUID _sphere_package_code NAMESPACE ${_sphere_namespace} NAME "${_sphere_package_name}"
       TYPE SHA1 UPPER)

set(_sphere_clock "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(_sphere_epoch $ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND touch -d @${_sphere_epoch} ${_sphere_work}/bin ${_sphere_work}
                          ${_sphere_work}/sphere.ico
                  COMMAND_ERROR_IS_FATAL ANY)
  foreach(_sphere_file ${_sphere_files})
    execute_process(COMMAND touch -d @${_sphere_epoch} ${_sphere_work}/${_sphere_file}
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  execute_process(COMMAND date -u -d @${_sphere_epoch} "+%Y-%m-%d %H:%M:%S"
                  OUTPUT_VARIABLE _sphere_stamp OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  # The time given as libfaketime's own absolute start ("@..."), not as a
  # date for faketime to turn into an offset from the clock it sees: under a
  # clock already moved (a reproducibility check's), that offset would be
  # taken from the moved clock and land elsewhere.
  set(_sphere_clock ${SPHERE_FAKETIME} -f "@${_sphere_stamp}")
else()
  message(STATUS "SOURCE_DATE_EPOCH is not set: the installer carries the build's time")
endif()

file(REMOVE ${_sphere_output})
set(_sphere_manufacturer "the sphere developers")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 LC_ALL=C ${_sphere_clock}
          ${SPHERE_WIXL} -a ${_sphere_wixl_arch} -o ${_sphere_output}
          -D Version=${SPHERE_MSI_VERSION}
          "-D" "ProductName=${_sphere_product_name}"
          "-D" "Manufacturer=${_sphere_manufacturer}"
          -D UpgradeCode=${_sphere_upgrade_code}
          -D ProductCode=${_sphere_product_code}
          -D ProgramGuid=${_sphere_program_guid}
          -D DocumentsGuid=${_sphere_documents_guid}
          -D ProgramFiles=${_sphere_program_files}
          -D Win64=${_sphere_win64}
          ${SPHERE_MSI_SOURCE_DIR}/app/windows/sphere.wxs
  WORKING_DIRECTORY ${_sphere_work}
  RESULT_VARIABLE _sphere_result ERROR_VARIABLE _sphere_errors)
if(NOT _sphere_result EQUAL 0)
  message(FATAL_ERROR "wixl failed (${_sphere_result}):\n${_sphere_errors}")
endif()

# The system PATH entry, the shortcut's target and the package code. (Each
# query is one quoted argument: the PATH value holds a semicolon.)
set(_sphere_environment_table "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)")
set(_sphere_path_entry "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('PATH', '=-*PATH', '[~];[INSTALLDIR]', 'Program')")
set(_sphere_remove_action "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)")
set(_sphere_write_action "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)")
set(_sphere_shortcut_target "UPDATE `Shortcut` SET `Target` = '[#sphere.exe]' WHERE `Shortcut` = 'StartMenuShortcut'")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 LC_ALL=C ${_sphere_clock}
          ${SPHERE_MSIBUILD} ${_sphere_output}
          -q "${_sphere_environment_table}" -q "${_sphere_path_entry}"
          -q "${_sphere_remove_action}" -q "${_sphere_write_action}"
          -q "${_sphere_shortcut_target}"
          -s "${_sphere_product_name}" "${_sphere_manufacturer}" "${_sphere_template}" "{${_sphere_package_code}}"
  RESULT_VARIABLE _sphere_result ERROR_VARIABLE _sphere_errors)
if(NOT _sphere_result EQUAL 0)
  file(REMOVE ${_sphere_output})
  message(FATAL_ERROR "msibuild failed (${_sphere_result}):\n${_sphere_errors}")
endif()
file(REMOVE_RECURSE ${_sphere_work})
message(STATUS "Windows installer: ${_sphere_output}")

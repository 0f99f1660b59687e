# The installers' icon, drawn here rather than kept as a binary file: a
# sphere lit from the upper left, in a 16x16 and a 32x32 image of 32 bits a
# pixel (blue, green, red, alpha), the edge smoothed by four samples a pixel.
#
#   sphere_write_icon(FILE)   writes the .ico file
#
# The file is an icon directory of the two images, each a device-independent
# bitmap: its header, the pixels bottom row first, then the 1-bit mask (set
# where the pixel is transparent), every mask row padded to four bytes. CMake
# writes no bytes of its own, so the bytes go out as octal escapes through
# printf (coreutils).

cmake_minimum_required(VERSION 3.20)

# Appends to the variable OUT the escapes of the little-endian integer VALUE
# of BYTES bytes.
function(_sphere_icon_bytes out value bytes)
  set(escapes "${${out}}")
  foreach(i RANGE 1 ${bytes})
    math(EXPR byte "${value} & 255")
    math(EXPR value "${value} >> 8")
    math(EXPR d1 "${byte} >> 6")
    math(EXPR d2 "(${byte} >> 3) & 7")
    math(EXPR d3 "${byte} & 7")
    string(APPEND escapes "\\${d1}${d2}${d3}")
  endforeach()
  set(${out} "${escapes}" PARENT_SCOPE)
endfunction()

# The image of SIZE pixels a side, header included, as escapes in OUT.
function(_sphere_icon_image out size)
  # Coordinates in quarters of a pixel from the image's centre: a sample at
  # (4x + 1 or 3 - 2 size). The sphere's radius leaves half a pixel free
  # around it; the highlight sits up and to the left of the centre, and the
  # colour goes from the light one there to the dark one at the farthest
  # point of the sphere from it.
  math(EXPR radius "2 * ${size} - 2")
  math(EXPR radius2 "${radius} * ${radius}")
  math(EXPR light_x "-${radius} * 2 / 5")
  math(EXPR light_y "${radius} * 2 / 5")
  math(EXPR far2 "(${radius} * 3 / 2) * (${radius} * 3 / 2)")
  set(light_b 255)
  set(light_g 236)
  set(light_r 200)
  set(dark_b 120)
  set(dark_g 40)
  set(dark_r 10)
  math(EXPR mask_row "(${size} + 31) / 32 * 4")
  math(EXPR pixel_bytes "${size} * ${size} * 4")
  math(EXPR mask_bytes "${mask_row} * ${size}")

  set(image "")
  _sphere_icon_bytes(image 40 4)  # the header's size
  _sphere_icon_bytes(image ${size} 4)
  math(EXPR height "2 * ${size}")  # the pixels and the mask
  _sphere_icon_bytes(image ${height} 4)
  _sphere_icon_bytes(image 1 2)  # one plane
  _sphere_icon_bytes(image 32 2)  # bits a pixel
  _sphere_icon_bytes(image 0 4)  # no compression
  math(EXPR image_bytes "${pixel_bytes} + ${mask_bytes}")
  _sphere_icon_bytes(image ${image_bytes} 4)
  _sphere_icon_bytes(image 0 16)  # resolution and colour table: none

  math(EXPR last "${size} - 1")
  set(mask "")
  # The rows bottom first: row y = 0 is the image's bottom, where the
  # y coordinate (upwards) is lowest.
  foreach(y RANGE 0 ${last})
    set(bits 0)
    set(nbits 0)
    foreach(x RANGE 0 ${last})
      set(covered 0)
      set(sum_t 0)
      foreach(sub_x 1 3)
        foreach(sub_y 1 3)
          math(EXPR px "4 * ${x} + ${sub_x} - 2 * ${size}")
          math(EXPR py "4 * ${y} + ${sub_y} - 2 * ${size}")
          math(EXPR d2 "${px} * ${px} + ${py} * ${py}")
          if(d2 LESS_EQUAL radius2)
            math(EXPR covered "${covered} + 1")
            math(EXPR h2 "(${px} - ${light_x}) * (${px} - ${light_x}) + (${py} - ${light_y}) * (${py} - ${light_y})")
            math(EXPR t "${h2} * 256 / ${far2}")
            if(t GREATER 256)
              set(t 256)
            endif()
            math(EXPR sum_t "${sum_t} + ${t}")
          endif()
        endforeach()
      endforeach()
      if(covered EQUAL 0)
        _sphere_icon_bytes(image 0 4)
        set(transparent 1)
      else()
        math(EXPR t "${sum_t} / ${covered}")
        foreach(channel b g r)
          math(EXPR value "${light_${channel}} + (${dark_${channel}} - ${light_${channel}}) * ${t} / 256")
          _sphere_icon_bytes(image ${value} 1)
        endforeach()
        math(EXPR alpha "${covered} * 255 / 4")
        _sphere_icon_bytes(image ${alpha} 1)
        set(transparent 0)
      endif()
      # The mask's bits, the leftmost pixel in the highest bit of a byte.
      math(EXPR bits "(${bits} << 1) | ${transparent}")
      math(EXPR nbits "${nbits} + 1")
      if(nbits EQUAL 8)
        string(APPEND mask "${bits};")
        set(bits 0)
        set(nbits 0)
      endif()
    endforeach()
    math(EXPR padding "${mask_row} - ${size} / 8")
    if(padding GREATER 0)
      foreach(i RANGE 1 ${padding})
        string(APPEND mask "0;")
      endforeach()
    endif()
  endforeach()
  foreach(byte ${mask})
    _sphere_icon_bytes(image ${byte} 1)
  endforeach()
  set(${out} "${image}" PARENT_SCOPE)
endfunction()

function(sphere_write_icon file)
  set(sizes 16 32)
  list(LENGTH sizes count)
  set(directory "")
  _sphere_icon_bytes(directory 0 2)  # reserved
  _sphere_icon_bytes(directory 1 2)  # an icon (not a cursor)
  _sphere_icon_bytes(directory ${count} 2)
  math(EXPR offset "6 + 16 * ${count}")
  set(images "")
  foreach(size ${sizes})
    _sphere_icon_image(image ${size})
    string(LENGTH "${image}" length)
    math(EXPR bytes "${length} / 4")  # four characters an escape
    _sphere_icon_bytes(directory ${size} 1)  # width
    _sphere_icon_bytes(directory ${size} 1)  # height
    _sphere_icon_bytes(directory 0 2)  # no palette, reserved
    _sphere_icon_bytes(directory 1 2)  # planes
    _sphere_icon_bytes(directory 32 2)  # bits a pixel
    _sphere_icon_bytes(directory ${bytes} 4)
    _sphere_icon_bytes(directory ${offset} 4)
    math(EXPR offset "${offset} + ${bytes}")
    string(APPEND images "${image}")
  endforeach()
  execute_process(COMMAND printf "${directory}${images}" OUTPUT_FILE ${file}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "SphereIcon.cmake: printf could not write ${file} (${result})")
  endif()
  file(SIZE ${file} written)
  if(NOT written EQUAL offset)
    message(FATAL_ERROR "SphereIcon.cmake: ${file} holds ${written} bytes, expected ${offset}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  # cmake -DSPHERE_ICON=FILE -P cmake/SphereIcon.cmake
  if(NOT SPHERE_ICON)
    message(FATAL_ERROR "SphereIcon.cmake: SPHERE_ICON is not set")
  endif()
  sphere_write_icon(${SPHERE_ICON})
endif()

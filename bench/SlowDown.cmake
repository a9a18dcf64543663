# The slow-down experiments. ORV_BENCH_SLOW names one figure whose own code path this build slows, to
# show that the figure moves when its code gets slower (./dev bench passes the environment variable of
# the same name; empty, the default, slows nothing). The product's code is left as it is: the linker
# sends the calls of one function of the path to a stand-in in SlowDown.cpp (--wrap), which does the
# work the slower code would do and then calls the real function.
#   unseal           orv-unseal links one more shared library it never uses (Qt Core)
#   sealed-envelope  every ECDH agreement is computed twice
#   connector-list   every required string member is read twice
#   refresh-cycle    the refresh's seven list requests go one after another instead of together
#   start            the application burns 150 ms of CPU and keeps 40 MB more before its first window
set(ORV_BENCH_SLOW "" CACHE STRING "The figure whose code the bench build slows (empty: none)")
set_property(CACHE ORV_BENCH_SLOW PROPERTY STRINGS "" unseal sealed-envelope connector-list refresh-cycle start)

function(orv_bench_slow_down target symbol)
  target_sources(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/SlowDown.cpp")
  string(MAKE_C_IDENTIFIER "ORV_BENCH_SLOW_${ORV_BENCH_SLOW}" switch)
  string(TOUPPER "${switch}" switch)
  target_compile_definitions(${target} PRIVATE ${switch} ORV_BENCH_WRAPPED="${symbol}")
  target_link_options(${target} PRIVATE "-Wl,--wrap=${symbol}")
endfunction()

if(ORV_BENCH_SLOW STREQUAL "")
elseif(ORV_BENCH_SLOW STREQUAL "unseal")
  target_link_options(orv-unseal PRIVATE -Wl,--no-as-needed)
  target_link_libraries(orv-unseal PRIVATE Qt6::Core -Wl,--as-needed)
elseif(ORV_BENCH_SLOW STREQUAL "sealed-envelope")
  orv_bench_slow_down(orv_bench_sealed_vault _ZNK3orv6crypto14P256PrivateKey12sharedSecretERKNS0_13P256PublicKeyE)
elseif(ORV_BENCH_SLOW STREQUAL "connector-list")
  orv_bench_slow_down(orv_bench_connector_records
    _ZN3orv4json13requireStringERKN8nlohmann16json_abi_v3_11_210basic_jsonISt3mapSt6vectorNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEblmdSaNS2_14adl_serializerES5_IhSaIhEEEEPKc)
elseif(ORV_BENCH_SLOW STREQUAL "refresh-cycle")
  orv_bench_slow_down(orv_bench_refresh_cycle
    _ZN3orv12BrokerClient4sendE15QNetworkRequestSt8optionalI10QByteArrayENSt6chrono8durationIlSt5ratioILl1ELl1000EEEE)
elseif(ORV_BENCH_SLOW STREQUAL "start")
  orv_bench_slow_down(Orvane _ZN3orv14TarnlinkMacApp6launchEv)
else()
  message(FATAL_ERROR "ORV_BENCH_SLOW=${ORV_BENCH_SLOW} names no figure: unseal, sealed-envelope, connector-list, "
    "refresh-cycle or start")
endif()
